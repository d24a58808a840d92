// The group endpoints of list import and export.
#include "lists/lists.hpp"

#include "base/kinds.hpp"
#include "base/text.hpp"
#include "groups/closed_days.hpp"
#include "groups/groups.hpp"
#include "groups/list_edit.hpp"
#include "http/api_error.hpp"
#include "lists/export_rows.hpp"
#include "lists/import_columns.hpp"
#include "lists/import_preview.hpp"
#include "lists/import_turns.hpp"
#include "lists/list_code.hpp"
#include "lists/parse_upload.hpp"
#include "lists/read_error.hpp"
#include "lists/templates.hpp"
#include "lists/xlsx_write.hpp"
#include "store/statement.hpp"

namespace lw {

namespace {

JsonObject merged_members(const Merged& m) { return {{"added", Json(m.added)}, {"skipped", Json(m.skipped)}}; }

// A body member read as text: unset values (absent, null, false, 0, empty
// text, array or object) are empty text; any other non-string is a fault.
std::string pasted_text(const Json& body, std::string_view key) {
  const Json* v = body.get(key);
  if (!v || !v->is_set()) return {};
  if (!v->is_string()) throw std::runtime_error(std::string(key) + " 값이 글자가 아닙니다");
  return v->as_string();  // throws for a text with a lone surrogate
}

// What an import read: the places, and the kind of those that name none.
// A preview holds the reply instead and writes nothing; an import steered
// by chosen columns reports the ids of the entries it added.
struct ReadList {
  std::vector<ListItem> items;
  std::string default_kind = "meal";
  std::optional<JsonObject> preview;
  bool report_ids = false;
};

// How the person steering an import chose to read the file: the columns as
// "name,kind,category,memo" and whether to skip the first row. Neither given
// (and no preview asked for): the reader's own rules, as always.
struct Steering {
  bool preview = false;
  PreviewChoice choice;
};

Steering steering(bool preview, const std::string& columns, std::optional<bool> skip_first) {
  Steering s;
  s.preview = preview;
  s.choice.skip_first = skip_first;
  if (!columns.empty()) {
    s.choice.columns = parse_column_map(columns);
    if (!s.choice.columns) throw ApiError{400, "가져올 열을 다시 고르세요: 열 선택이 올바르지 않습니다"};
  }
  return s;
}

// The read shared by the file and the pasted text once steering is known.
ReadList read_steered(std::string_view file_name, std::string_view bytes, const Steering& s, const char* none) {
  ReadList read;
  if (s.preview) {
    read.preview = import_preview(file_name, bytes, s.choice);
    return read;
  }
  if (s.choice.columns) {
    read.items = parse_mapped(file_name, bytes, *s.choice.columns, s.choice.skip_first.value_or(false));
    read.report_ids = true;
  } else {
    read.items = parse_upload(file_name, bytes);
  }
  if (read.items.empty()) throw ApiError{400, none};
  return read;
}

std::optional<bool> query_flag(const Ctx& c, std::string_view key) {
  if (!c.query.has(std::string(key))) return std::nullopt;
  return c.query.get(std::string(key)) == "1";
}

ReadList read_upload(Ctx& c) {
  std::string name = c.query.get("name");
  if (trim(name).empty()) name = "x.csv";
  Steering s = steering(query_flag(c, "preview").value_or(false), c.query.get("columns"), query_flag(c, "skip_first"));
  try {
    return read_steered(name, c.req.body, s, "읽을 식당이 없습니다. 양식을 확인하세요");
  } catch (const ReadError& e) {
    throw ApiError{400, std::string("파일을 읽지 못했습니다: ") + e.what()};
  }
}

std::optional<bool> body_flag(const Json& body, std::string_view key) {
  const Json* v = body.get(key);
  if (!v) return std::nullopt;
  return v->is_set();
}

ReadList read_paste(Ctx& c) {
  // Reading failures of pasted text are not the user's file: they end as a
  // server error, like any other fault of the request.
  std::string text = pasted_text(c.body, "text");
  Steering s = steering(body_flag(c.body, "preview").value_or(false), pasted_text(c.body, "columns"),
                        body_flag(c.body, "skip_first"));
  ReadList read;
  try {
    read = read_steered("paste.tsv", text, s, "읽을 식당이 없습니다");
  } catch (const UnreadableDays& e) {
    throw ApiError{400, std::string("붙여 넣은 목록을 읽지 못했습니다: ") + e.what()};
  }
  if (const Json* k = c.body.get("kind")) {
    if (k->is_array() || k->is_object()) throw std::runtime_error("kind 값이 올바르지 않습니다");
    if (k->is_string() && !k->has_lone_surrogate() && is_kind(k->as_string())) read.default_kind = k->as_string();
  }
  return read;
}

ReadList read_import(Ctx& c) {
  const ApiError invalid{400, "목록 공유코드가 올바르지 않습니다"};
  const Json* v = c.body.get("code");
  std::string code;
  if (v && v->is_string()) {
    // A lone surrogate can stand neither in the prefix nor in Base64 text.
    if (v->has_lone_surrogate()) throw invalid;
    code = trim(v->as_string());
  } else if (v && v->is_set()) {
    throw std::runtime_error("code 값이 글자가 아닙니다");
  }
  DecodedCode decoded;
  try {
    decoded = decode_list_code(code);
  } catch (const BadListCode&) {
    throw invalid;
  }
  ReadList read;
  read.items = code_items(decoded);
  return read;
}

// The write stage of every import: what was read, merged in one go.
JsonObject merge_read(GroupCtx& g, const ReadList& read) {
  if (read.preview) return *read.preview;
  Merged m = add_places(g, read.items, read.default_kind);
  JsonObject out = merged_members(m);
  if (read.report_ids) {
    JsonArray ids;
    for (int64_t id : m.ids) ids.emplace_back(id);
    out.emplace_back("ids", std::move(ids));
  }
  return out;
}

// A read stage run in one of the import turns, or turned away when none
// comes free in time; what it read goes to the merge.
template <ReadList (*read)(Ctx&)>
WriteStage in_turn(Ctx& c) {
  ImportTurn turn;
  if (!turn.taken()) throw ApiError{503, IMPORT_BUSY_MESSAGE};
  return [list = read(c)](GroupCtx& g) { return merge_read(g, list); };
}

}  // namespace

WriteStage read_upload_stage(Ctx& c) { return in_turn<read_upload>(c); }
WriteStage read_paste_stage(Ctx& c) { return in_turn<read_paste>(c); }
WriteStage read_import_stage(Ctx& c) { return in_turn<read_import>(c); }

Reply api_export(Ctx& c, Db& db) {
  int64_t id = path_group_id(c);
  require_member(c, db, id);
  SQLite::Statement q(
      db,
      "SELECT name, kind, category, memo FROM restaurants "
      "WHERE group_id = ? AND active = 1 AND name <> ? ORDER BY kind COLLATE BINARY, name COLLATE BINARY");
  bind_values(q, id, NEW_NAME);
  std::vector<CodeRow> rows;
  while (q.executeStep())
    rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                    q.getColumn(3).getString()});
  std::string code = encode_list_code(rows);
  return ok_reply({{"code", Json(std::move(code))}, {"count", Json(static_cast<int64_t>(rows.size()))}});
}

namespace {

std::vector<VisitLine> group_visits(Db& db, int64_t group_id) {
  // The category is the list entry's of that name and kind while it is
  // still on the list; (group, kind, name) names at most one entry.
  SQLite::Statement q =
      statement(db,
                "SELECT v.d, v.kind, v.name, COALESCE(r.category, ''), v.spin_id IS NOT NULL FROM visits v "
                "LEFT JOIN restaurants r ON r.group_id = v.group_id AND r.kind = v.kind AND r.name = v.name "
                "AND r.active = 1 WHERE v.group_id = ? ORDER BY v.d COLLATE BINARY, v.id",
                group_id);
  std::vector<VisitLine> out;
  while (q.executeStep())
    out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                   q.getColumn(3).getString(), q.getColumn(4).getInt() != 0});
  return out;
}

std::vector<PlaceLine> group_places(Db& db, int64_t group_id) {
  const std::map<int64_t, WeekdaySet> closed = group_closed_days(db, group_id);
  SQLite::Statement q =
      statement(db,
                "SELECT name, kind, category, memo, id FROM restaurants WHERE group_id = ? AND active = 1 "
                "AND name <> ? ORDER BY kind = 'meal' DESC, kind COLLATE BINARY, category COLLATE BINARY, "
                "name COLLATE BINARY",
                group_id, NEW_NAME);
  std::vector<PlaceLine> out;
  while (q.executeStep()) {
    auto days = closed.find(q.getColumn(4).getInt64());
    out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                   q.getColumn(3).getString(), days == closed.end() ? WeekdaySet{0} : days->second});
  }
  return out;
}

Reply download(const Rows& rows, std::string_view sheet, const std::string& file_name, std::string_view ext) {
  Reply r;
  if (ext == "xlsx") {
    r.ctype = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    r.body = make_xlsx(rows, sheet);
  } else {
    r.ctype = "text/csv; charset=utf-8";
    r.body = spreadsheet_csv(rows);
  }
  r.extra.emplace_back("Content-Disposition", "attachment; filename*=UTF-8''" + rfc5987_encode(file_name));
  return r;
}

// The extension of the route: the last path segment's, "xlsx" or "csv".
std::string_view route_ext(const Ctx& c) { return ends_with(c.path, ".csv") ? "csv" : "xlsx"; }

}  // namespace

Reply api_history_export(Ctx& c, Db& db) {
  int64_t id = path_group_id(c);
  const GroupRow group = require_member(c, db, id).first;
  std::string_view ext = route_ext(c);
  return download(history_rows(group_visits(db, id)), "방문기록",
                  export_file_name(group.name, "방문기록", c.moment.today, ext), ext);
}

Reply api_list_export(Ctx& c, Db& db) {
  int64_t id = path_group_id(c);
  const GroupRow group = require_member(c, db, id).first;
  std::string_view ext = route_ext(c);
  return download(list_rows(group_places(db, id)), SHEET_NAME,
                  export_file_name(group.name, "식당목록", c.moment.today, ext), ext);
}

}  // namespace lw
