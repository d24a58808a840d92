// The XLSX reader: libzip opens the package from memory, expat parses the
// shared strings and the first worksheet as they inflate. Only the parts and
// SpreadsheetML elements the rows need are looked at.
#include "lists/xlsx_read.hpp"

// The library is built with DTD support; the header declares the entity
// expansion bounds only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <zip.h>

#include <cassert>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/ints.hpp"
#include "base/text.hpp"
#include "lists/read_error.hpp"

namespace lw {

std::string SheetRow::at(size_t col) const {
  auto it = cells.find(col);
  return it == cells.end() ? std::string() : it->second;
}

size_t column_of_ref(std::string_view ref) {
  size_t n = 0, letters = 0;
  while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z') {
    n = n * 26 + static_cast<size_t>(ref[letters] - 'A' + 1);
    if (++letters > 3 || n > XLSX_MAX_COLUMNS)
      throw ReadError("셀 주소의 열이 너무 큽니다: " + std::string(ref.substr(0, 16)));
  }
  if (letters == 0) throw ReadError("셀 주소가 대문자로 시작하지 않습니다: " + std::string(ref.substr(0, 16)));
  return n - 1;
}

namespace {

constexpr char NS_SEP = '\x01';

// The local name when the expanded element name is in the SpreadsheetML main
// namespace, else empty: elements of other namespaces are not seen.
std::string_view main_local(const char* name) {
  std::string_view n(name);
  if (n.size() <= SPREADSHEET_NS.size() || n.substr(0, SPREADSHEET_NS.size()) != SPREADSHEET_NS ||
      n[SPREADSHEET_NS.size()] != NS_SEP)
    return {};
  return n.substr(SPREADSHEET_NS.size() + 1);
}

const char* attribute(const char** atts, std::string_view name) {
  for (size_t i = 0; atts[i]; i += 2)
    if (name == atts[i]) return atts[i + 1];
  return nullptr;
}

// What a part's parse is told; a failure thrown here stops the parser and is
// rethrown once expat has returned.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(const char* name, const char** atts) = 0;
  virtual void end() = 0;
  virtual void text(std::string_view s) = 0;
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// What one part's parse has made the parser hold so far, against the bounds
// that keep a small package from making it hold gigabytes.
struct ParseState {
  ParseState(XML_Parser p, XmlHandler& h) : parser(p), handler(h) {}
  XML_Parser parser;
  XmlHandler& handler;
  size_t text_bytes = 0;
  size_t depth = 0;
  size_t namespace_decls = 0;
  std::unordered_set<std::string, NameHash, std::equal_to<>> names;
  bool reported = false;  // the parser reported something since the last chunk
  std::optional<std::string> failure;

  // Counts a name the parser now keeps (a second sight of one costs nothing).
  void name(std::string_view n) {
    if (names.find(n) != names.end()) return;
    if (names.size() >= XLSX_MAX_NAMES)
      throw ReadError("이름(요소, 속성, 접두사, 선언)이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_NAMES) + "개)");
    names.emplace(n);
  }
};

template <class F>
void guarded(ParseState& st, F&& f) {
  st.reported = true;
  if (st.failure) return;
  try {
    f();
  } catch (const std::exception& e) {  // ReadError and the library's own alike
    st.failure = e.what();
    XML_StopParser(st.parser, XML_FALSE);
  }
}

void XMLCALL on_start(void* ud, const XML_Char* name, const XML_Char** atts) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] {
    if (++st.depth > XLSX_MAX_DEPTH)
      throw ReadError("요소가 너무 깊이 겹쳐 있습니다 (최대 " + std::to_string(XLSX_MAX_DEPTH) + "단계)");
    st.name(name);
    for (size_t i = 0; atts[i]; i += 2) {
      st.name(atts[i]);
      if (std::strlen(atts[i + 1]) > XLSX_MAX_ATTRIBUTE)
        throw ReadError("속성 값이 너무 깁니다 (최대 " + std::to_string(XLSX_MAX_ATTRIBUTE >> 10) + " KiB)");
    }
    st.handler.start(name, atts);
  });
}
void XMLCALL on_end(void* ud, const XML_Char*) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] {
    --st.depth;
    st.handler.end();
  });
}
void XMLCALL on_text(void* ud, const XML_Char* s, int len) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] {
    st.text_bytes += static_cast<size_t>(len);
    if (st.text_bytes > XLSX_MAX_TEXT) throw ReadError("문서의 글자 데이터가 너무 큽니다");
    st.handler.text(std::string_view(s, static_cast<size_t>(len)));
  });
}
void XMLCALL on_namespace(void* ud, const XML_Char* prefix, const XML_Char*) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] {
    if (++st.namespace_decls > XLSX_MAX_NAMESPACE_DECLS)
      throw ReadError("네임스페이스 선언이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_NAMESPACE_DECLS) + "개)");
    if (prefix) st.name(std::string("xmlns:") + prefix);
  });
}
// The DTD's declarations stay with the parser to the end of the part.
void XMLCALL on_entity_decl(void* ud, const XML_Char* name, int is_param, const XML_Char*, int, const XML_Char*,
                            const XML_Char*, const XML_Char*, const XML_Char*) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] { st.name(std::string(is_param ? "%" : "&") + name); });
}
void XMLCALL on_element_decl(void* ud, const XML_Char* name, XML_Content* model) {
  auto& st = *static_cast<ParseState*>(ud);
  XML_FreeContentModel(st.parser, model);
  guarded(st, [&] { st.name(std::string("<!ELEMENT ") + name); });
}
void XMLCALL on_attlist_decl(void* ud, const XML_Char* element, const XML_Char* attribute, const XML_Char*,
                             const XML_Char*, int) {
  auto& st = *static_cast<ParseState*>(ud);
  guarded(st, [&] { st.name(std::string("<!ATTLIST ") + element + " " + attribute); });
}
// Everything else the parser reads (comments, declarations, white space
// outside the root): only that it got through another piece of markup.
void XMLCALL on_other(void* ud, const XML_Char*, int) { static_cast<ParseState*>(ud)->reported = true; }
int XMLCALL refuse_external(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  return XML_STATUS_ERROR;
}

// The user reads these, so the libraries' own English texts stay out.
std::string zip_failure(int code) {
  switch (code) {
    case ZIP_ER_NOZIP: return "ZIP 형식이 아니거나 끝이 잘렸습니다";
    case ZIP_ER_COMPNOTSUPP: return "지원하지 않는 압축 방식입니다";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "암호가 걸려 있습니다";
    case ZIP_ER_MULTIDISK: return "여러 조각으로 나뉜 압축 파일입니다";
    default: return "파일이 손상되었습니다";
  }
}
std::string xml_failure(XML_Error code) {
  switch (code) {
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING: return "외부 엔티티는 읽지 않습니다";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return "엔티티 확장이 너무 큽니다";
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING: return "글자 인코딩이 올바르지 않습니다";
    default: return "형식이 올바르지 않습니다";
  }
}

struct ParserFree {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
struct ZipClose {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Archive {
 public:
  explicit Archive(std::string_view bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
      zip_error_fini(&err);
      throw std::runtime_error("ZIP 읽기를 준비할 수 없습니다");
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
      zip_source_free(src);
      std::string why = zip_failure(zip_error_code_zip(&err));
      zip_error_fini(&err);
      throw ReadError("XLSX(ZIP) 파일을 열 수 없습니다 (" + why + ")");
    }
    zip_error_fini(&err);
    za_.reset(za);
    zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0 || static_cast<zip_uint64_t>(n) > XLSX_MAX_ENTRIES)
      throw ReadError("ZIP 항목이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_ENTRIES) + "개)");
    for (zip_int64_t i = 0; i < n; ++i) {
      const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name) names_.emplace_back(name, static_cast<zip_uint64_t>(i));
    }
  }

  // The index of the first entry with exactly that name.
  std::optional<zip_uint64_t> find(std::string_view name) const {
    for (const auto& [n, i] : names_)
      if (n == name) return i;
    return std::nullopt;
  }
  const std::vector<std::pair<std::string, zip_uint64_t>>& names() const { return names_; }

  // Inflates the entry in chunks straight into an XML parser, so no more of
  // it is held than the parser needs.
  void parse(zip_uint64_t index, const std::string& name, XmlHandler& handler) {
    zip_stat_t sb;
    zip_stat_init(&sb);
    if (zip_stat_index(za_.get(), index, 0, &sb) == 0 && (sb.valid & ZIP_STAT_SIZE) && sb.size > XLSX_MAX_PART)
      throw too_big(name);
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za_.get(), index, 0));
    if (!file)
      throw ReadError(name + ": 압축을 풀 수 없습니다 (" + zip_failure(zip_error_code_zip(zip_get_error(za_.get()))) +
                      ")");

    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS(nullptr, NS_SEP));
    if (!parser) throw std::runtime_error("XML 파서를 만들 수 없습니다");
    XML_Parser p = parser.get();
    ParseState st(p, handler);
    XML_SetUserData(p, &st);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    XML_SetStartNamespaceDeclHandler(p, on_namespace);
    XML_SetEntityDeclHandler(p, on_entity_decl);
    XML_SetElementDeclHandler(p, on_element_decl);
    XML_SetAttlistDeclHandler(p, on_attlist_decl);
    XML_SetDefaultHandlerExpand(p, on_other);  // internal entities are still expanded
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(p, refuse_external);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, XLSX_MAX_AMPLIFICATION);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, XLSX_AMPLIFICATION_FROM);

    std::vector<char> buf(1 << 16);
    size_t total = 0;
    // The parser holds an unfinished tag or declaration until its end has
    // arrived, however long it is; bytes that complete nothing are counted.
    size_t unreported = 0;
    for (;;) {
      zip_int64_t got = zip_fread(file.get(), buf.data(), buf.size());
      if (got < 0)
        throw ReadError(name + ": 압축을 풀 수 없습니다 (" +
                        zip_failure(zip_error_code_zip(zip_file_get_error(file.get()))) + ")");
      total += static_cast<size_t>(got);
      if (total > XLSX_MAX_PART) throw too_big(name);
      bool last = got == 0;
      st.reported = false;
      if (XML_Parse(p, buf.data(), static_cast<int>(got), last) != XML_STATUS_OK) {
        if (st.failure) throw ReadError(name + ": " + *st.failure);
        throw ReadError(name + ": XML " + xml_failure(XML_GetErrorCode(p)) + " (" +
                        std::to_string(XML_GetCurrentLineNumber(p)) + "번째 줄)");
      }
      if (last) break;
      unreported = st.reported ? 0 : unreported + static_cast<size_t>(got);
      if (unreported > XLSX_MAX_MARKUP)
        throw ReadError(name + ": 태그나 선언 하나가 " + std::to_string(XLSX_MAX_MARKUP >> 20) + " MiB를 넘습니다");
    }
  }

 private:
  static ReadError too_big(const std::string& name) {
    return ReadError(name + ": 압축을 푼 크기가 " + std::to_string(XLSX_MAX_PART >> 20) + " MiB를 넘습니다");
  }

  std::unique_ptr<zip_t, ZipClose> za_;
  std::vector<std::pair<std::string, zip_uint64_t>> names_;
};

// The shared-string table, kept as one text with the entries' end offsets:
// a part of many tiny entries then costs a few bytes per entry, not a string
// object each.
class StringTable {
 public:
  void open() {
    if (ends_.size() >= XLSX_MAX_SHARED_STRINGS)
      throw ReadError("공유 문자열이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_SHARED_STRINGS) + "개)");
    ends_.push_back(text_.size());
  }
  void append(std::string_view s) {
    if (text_.size() + s.size() > XLSX_MAX_SHARED_TEXT)
      throw ReadError("공유 문자열의 글자가 모두 " + std::to_string(XLSX_MAX_SHARED_TEXT >> 20) + " MiB를 넘습니다");
    text_ += s;
    ends_.back() = text_.size();
  }
  size_t size() const { return ends_.size(); }
  std::string at(size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return text_.substr(begin, ends_[i] - begin);
  }
  size_t length(size_t i) const { return ends_[i] - (i == 0 ? 0 : ends_[i - 1]); }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

// xl/sharedStrings.xml: each si under the root is one entry, the text of all
// its t elements (rich-text and phonetic runs alike).
class SharedStrings : public XmlHandler {
 public:
  explicit SharedStrings(StringTable& out) : out_(out) {}
  void start(const char* name, const char**) override {
    std::string_view local = main_local(name);
    ++depth_;
    if (depth_ == 2 && local == "si") {
      out_.open();
      in_si_ = true;
    }
    stack_.push_back(in_si_ && local == "t");
  }
  void end() override {
    stack_.pop_back();
    if (--depth_ == 1) in_si_ = false;
  }
  void text(std::string_view s) override {
    if (in_si_ && !stack_.empty() && stack_.back()) out_.append(s);
  }

 private:
  StringTable& out_;
  size_t depth_ = 0;
  bool in_si_ = false;
  std::vector<bool> stack_;  // per open element: is it a t inside an si
};

// A worksheet: every row at any depth, its direct c children, their values.
class Sheet : public XmlHandler {
 public:
  Sheet(const StringTable& shared, const std::function<void(SheetRow&&)>& on_row) : shared_(shared), on_row_(on_row) {}

  void start(const char* name, const char** atts) override {
    std::string_view local = main_local(name);
    Elem parent = stack_.empty() ? Elem{} : stack_.back();
    Elem e;
    if (local == "row") {
      e.tag = Tag::Row;
      e.slot = first_slot_ + pending_.size();
      if (pending_.size() >= XLSX_MAX_PENDING_ROWS)
        throw ReadError("끝나지 않은 행이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_PENDING_ROWS) + "행)");
      pending_.emplace_back();
    } else if (local == "c" && parent.tag == Tag::Row) {
      e.tag = Tag::Cell;
      e.slot = cells_.size();
      Cell cell;
      cell.row_slot = parent.slot;
      const char* r = attribute(atts, "r");
      if (!r) throw ReadError("r 속성이 없는 셀이 있습니다");
      cell.col = column_of_ref(r);
      const char* t = attribute(atts, "t");
      cell.type = t ? t : "";
      if (cell.type == "inlineStr") open_inline_.push_back(e.slot);
      cells_.push_back(std::move(cell));
    } else if (local == "v" && parent.tag == Tag::Cell) {
      e.tag = Tag::V;
      e.slot = parent.slot;
      Cell& cell = cells_[parent.slot];
      e.first_v = !cell.seen_v;
      cell.seen_v = true;
    } else if (local == "t") {
      e.tag = Tag::T;
    }
    stack_.push_back(e);
  }

  void end() override {
    Elem e = stack_.back();
    stack_.pop_back();
    if (e.tag == Tag::Cell) {
      // Elements close innermost first, so the cell ending is the last open one.
      assert(e.slot + 1 == cells_.size());
      Cell& cell = cells_.back();
      assert(cell.row_slot >= first_slot_ && cell.row_slot - first_slot_ < pending_.size());
      if (!open_inline_.empty() && open_inline_.back() == e.slot) open_inline_.pop_back();
      auto& cells = pending_[cell.row_slot - first_slot_].row.cells;
      auto [at, added] = cells.try_emplace(cell.col);
      if (added && ++pending_cells_ > XLSX_MAX_PENDING_CELLS)
        throw ReadError("아직 넘기지 않은 셀이 너무 많습니다 (최대 " + std::to_string(XLSX_MAX_PENDING_CELLS) + "개)");
      at->second = value_of(cell);
      cells_.pop_back();
    } else if (e.tag == Tag::Row) {
      // A row still pending is one that began after every row already handed on.
      assert(e.slot >= first_slot_ && e.slot - first_slot_ < pending_.size());
      pending_[e.slot - first_slot_].done = true;
      // Rows leave in the order they began, also when one stood inside another.
      while (!pending_.empty() && pending_.front().done) {
        pending_cells_ -= pending_.front().row.cells.size();
        if (!pending_.front().row.cells.empty()) on_row_(std::move(pending_.front().row));
        pending_.pop_front();
        ++first_slot_;
      }
    }
  }

  void text(std::string_view s) override {
    if (stack_.empty()) return;
    const Elem& top = stack_.back();
    if (top.tag == Tag::T) {
      // Inline text belongs to every open inline cell above this t.
      for (size_t slot : open_inline_) {
        produce(s.size());
        cells_[slot].text += s;
      }
    } else if (top.tag == Tag::V && top.first_v) {
      Cell& cell = cells_[top.slot];
      if (cell.type != "inlineStr") {
        produce(s.size());
        cell.text += s;
      }
    }
  }

 private:
  enum class Tag { Other, Row, Cell, V, T };
  struct Elem {
    Tag tag = Tag::Other;
    size_t slot = 0;  // Row: its pending slot; Cell and V: the open cell
    bool first_v = false;
  };
  struct Cell {
    size_t row_slot = 0, col = 0;
    std::string type, text;
    bool seen_v = false;
  };
  struct Pending {
    SheetRow row;
    bool done = false;
  };

  void produce(size_t bytes) {
    produced_ += bytes;
    if (produced_ > XLSX_MAX_OUTPUT)
      throw ReadError("워크시트의 셀 글자가 모두 " + std::to_string(XLSX_MAX_OUTPUT >> 20) + " MiB를 넘습니다");
  }

  std::string value_of(Cell& cell) {
    if (cell.type != "s" || cell.text.empty()) return std::move(cell.text);
    auto n = parse_int_text(cell.text);
    if (!n || *n < 0 || static_cast<uint64_t>(*n) >= shared_.size())
      throw ReadError("공유 문자열 번호가 올바르지 않습니다: " + cut(cell.text, 20));
    produce(shared_.length(static_cast<size_t>(*n)));
    return shared_.at(static_cast<size_t>(*n));
  }

  const StringTable& shared_;
  const std::function<void(SheetRow&&)>& on_row_;
  std::vector<Elem> stack_;
  std::vector<Cell> cells_;          // open cells, innermost last
  std::vector<size_t> open_inline_;  // slots of the open inline cells, innermost last
  size_t produced_ = 0;              // text handed to cells so far
  std::deque<Pending> pending_;
  size_t pending_cells_ = 0;  // cells held in pending_
  size_t first_slot_ = 0;
};

}  // namespace

void read_xlsx_rows(std::string_view bytes, const std::function<void(SheetRow&&)>& on_row) {
  Archive zip(bytes);

  StringTable shared;
  if (auto idx = zip.find("xl/sharedStrings.xml")) {
    SharedStrings handler(shared);
    zip.parse(*idx, "xl/sharedStrings.xml", handler);
  }

  const std::pair<std::string, zip_uint64_t>* sheet = nullptr;
  for (const auto& entry : zip.names()) {
    const std::string& n = entry.first;
    if (starts_with(n, "xl/worksheets/sheet") && ends_with(n, ".xml") && (!sheet || n < sheet->first)) sheet = &entry;
  }
  if (!sheet) throw ReadError("워크시트(xl/worksheets/sheet*.xml)가 없습니다");
  Sheet handler(shared, on_row);
  zip.parse(sheet->second, sheet->first, handler);
}

std::vector<std::vector<std::string>> read_xlsx(std::string_view bytes) {
  std::vector<std::vector<std::string>> rows;
  size_t laid_out = 0;
  read_xlsx_rows(bytes, [&](SheetRow&& r) {
    laid_out += r.width();
    if (laid_out > XLSX_MAX_CELLS) throw ReadError("워크시트의 셀이 너무 많습니다");
    std::vector<std::string> row(r.width());
    for (auto& [col, value] : r.cells) row[col] = std::move(value);
    rows.push_back(std::move(row));
  });
  return rows;
}

}  // namespace lw
