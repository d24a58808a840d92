// The bodies each route takes: the largest legitimate ones fit, the budget
// of large bodies is shared and given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/field_limits.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "groups/list_edit.hpp"
#include "host/routes.hpp"
#include "http/body_limit.hpp"
#include "http/limits.hpp"
#include "lists/list_code.hpp"
#include "lists/parse_upload.hpp"
#include "lists/xlsx_write.hpp"

namespace lw {
namespace {

// The figures as docs/security.md gives them to administrators.
constexpr size_t KB = 1024, MB = 1024 * KB;

TEST(BodyBounds, EachRouteHasItsBound) {
  struct Case {
    const char* target;
    size_t limit;
  } cases[] = {
      {"/api/view", 64 * KB},          {"/api/admin/settings", 64 * KB},
      {"/api/g/5/add", 64 * KB},       {"/api/g/5/upload?name=x.xlsx", 4 * MB},
      {"//api/g/12/upload", 4 * MB},   {"/api/g/5/paste", 4 * MB},
      {"/api/g/5/import#x", 3 * MB},   {"/api/g/x/upload", 64 * KB},  // no route: nothing large is taken
      {"/api/upload", 64 * KB},        {"/api/g/5/upload/more", 64 * KB},
      {"/api/admin/restore", 40 * MB},
  };
  for (const Case& c : cases) EXPECT_EQ(body_limit(c.target), c.limit) << c.target;
}

// 48 MB of large bodies at once, 12 MB of them from one address: twelve
// uploads of 4 MB, three per address.
TEST(BodyBounds, TheBudgetHoldsTwelveUploadsThreeFromEachAddress) {
  std::vector<BodyLease> held;
  for (uint32_t address = 1; address <= 4; ++address)
    for (int i = 0; i < 4; ++i) held.emplace_back(4 * MB, address);
  std::vector<int> taken(5, 0);
  for (size_t i = 0; i < held.size(); ++i) taken[1 + i / 4] += held[i].ok() ? 1 : 0;
  EXPECT_EQ(taken, (std::vector<int>{0, 3, 3, 3, 3}));
  EXPECT_FALSE(BodyLease(4 * MB, 5).ok());  // 4 x 12 MB: the whole 48 MB is held
  EXPECT_FALSE(BodyLease(64 * KB + 1, 5).ok());
}

TEST(BodyBounds, LargeBodiesShareOneBudget) {
  constexpr size_t per_address = ADDRESS_BODY_SHARE / UPLOAD_BODY_MAX;
  std::vector<BodyLease> held;
  for (size_t i = 0; i < BODY_BUDGET / UPLOAD_BODY_MAX; ++i) {
    held.emplace_back(UPLOAD_BODY_MAX, static_cast<uint32_t>(1 + i / per_address));
    ASSERT_TRUE(held.back().ok()) << i;
  }
  EXPECT_FALSE(BodyLease(1, 99).ok());
  held.pop_back();  // a finished request gives its share back
  BodyLease again(UPLOAD_BODY_MAX, 99);
  EXPECT_TRUE(again.ok());
  BodyLease moved = std::move(again);
  EXPECT_TRUE(moved.ok());
  EXPECT_FALSE(again.ok());
  EXPECT_FALSE(BodyLease(1, 98).ok());  // the share moved with the lease, not doubled
}

TEST(BodyBounds, OneAddressCannotTakeTheWholeBudget) {
  const uint32_t greedy = 1, other = 2;
  std::vector<BodyLease> held;
  for (int i = 0; i < 16; ++i) held.emplace_back(UPLOAD_BODY_MAX, greedy);
  const auto taken = std::count_if(held.begin(), held.end(), [](const BodyLease& l) { return l.ok(); });
  EXPECT_EQ(static_cast<size_t>(taken) * UPLOAD_BODY_MAX, ADDRESS_BODY_SHARE);
  EXPECT_FALSE(BodyLease(JSON_BODY_MAX + 1, greedy).ok());
  BodyLease others(UPLOAD_BODY_MAX, other);
  EXPECT_TRUE(others.ok());

  // A share given back, by the end of a request or through a moved lease,
  // is the address's own to take again.
  held.erase(std::remove_if(held.begin(), held.end(), [](const BodyLease& l) { return !l.ok(); }), held.end());
  BodyLease moved = std::move(held.back());
  held.pop_back();
  EXPECT_FALSE(BodyLease(UPLOAD_BODY_MAX, greedy).ok());
  moved = BodyLease();
  EXPECT_TRUE(BodyLease(UPLOAD_BODY_MAX, greedy).ok());
}

TEST(BodyBounds, ARestoreLargerThanAShareIsTakenAlone) {
  const uint32_t admin = 7, other = 8;
  {
    BodyLease upload(UPLOAD_BODY_MAX, admin);
    ASSERT_TRUE(upload.ok());
    EXPECT_FALSE(BodyLease(RESTORE_BODY_MAX, admin).ok());  // it already holds a body
  }
  BodyLease restore(RESTORE_BODY_MAX, admin);
  EXPECT_TRUE(restore.ok());
  EXPECT_FALSE(BodyLease(JSON_BODY_MAX + 1, admin).ok());
  EXPECT_TRUE(BodyLease(UPLOAD_BODY_MAX, other).ok());  // the rest of the budget is still others'
}

// A full list whose every text is at its length, in four-byte characters
// drawn at random so that the list code compresses as little as it can.
std::vector<CodeRow> largest_list() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<char32_t> cjk(0x20000, 0x2A6DF);
  auto text = [&](size_t chars) {
    std::string s;
    for (size_t i = 0; i < chars; ++i) append_utf8(s, cjk(rng));
    return s;
  };
  std::vector<CodeRow> rows;
  for (int64_t i = 0; i < LIST_MAX; ++i)
    rows.push_back({text(PLACE_NAME_MAX), "dessert", text(CATEGORY_MAX), text(MEMO_MAX)});
  return rows;
}

TEST(BodyBounds, TheLargestListFitsEveryWayIn) {
  const std::vector<CodeRow> rows = largest_list();

  std::string tsv;
  for (const CodeRow& r : rows) tsv += r[0] + "\t디저트·커피\t" + r[2] + "\t" + r[3] + "\r\n";
  std::string paste = to_json(Json(JsonObject{{"text", Json(tsv)}, {"kind", Json("dessert")}}));
  EXPECT_LE(paste.size(), UPLOAD_BODY_MAX);
  EXPECT_EQ(parse_upload("paste.tsv", std::string(parse_json(paste).get("text")->as_string())).size(),
            static_cast<size_t>(LIST_MAX));

  std::vector<std::vector<std::string>> sheet;
  for (const CodeRow& r : rows) sheet.push_back({r[0], "디저트·커피", r[2], r[3]});
  std::string xlsx = make_xlsx(sheet);
  EXPECT_LE(xlsx.size(), UPLOAD_BODY_MAX);
  EXPECT_EQ(parse_upload("list.xlsx", xlsx).size(), static_cast<size_t>(LIST_MAX));

  std::string code = encode_list_code(rows);
  std::string import = to_json(Json(JsonObject{{"code", Json(code)}}));
  EXPECT_LE(code.size(), LIST_CODE_MAX);
  EXPECT_LE(import.size(), CODE_BODY_MAX);
  EXPECT_EQ(decode_list_code(code).rows.size(), static_cast<size_t>(LIST_MAX));

  std::cout << "[ bounds   ] the largest list: paste body " << paste.size() << " bytes, CSV " << tsv.size()
            << ", workbook " << xlsx.size() << ", list-code body " << import.size() << "\n";
}

}  // namespace
}  // namespace lw
