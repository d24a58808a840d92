/*
 * Checks the small text rules behind administrator access: splitting and loading the address list,
 * finding the session token in a Cookie header, and turning a JSON PIN into text and a hash. Most
 * tests run a table of inputs and print the failing input, so a new case is one more row. No
 * server or database is involved.
 */
#include "access/admin_ips.hpp"
#include "access/pin_text.hpp"
#include "access/session_cookie.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/admin.hpp"

namespace lw {
namespace {

using Ips = std::vector<std::string>;

TEST(AdminIps, SplitsAtRunsOfCommasAndWhiteSpace) {
  struct Case {
    const char* text;
    Ips pieces;
  } cases[] = {
      {"", {}},
      {" , ,\t\n", {}},
      {"10.0.0.5, 10.0.0.6  10.0.0.7", {"10.0.0.5", "10.0.0.6", "10.0.0.7"}},
      {",,10.0.0.1,,,10.0.0.2,", {"10.0.0.1", "10.0.0.2"}},
      {"10.0.0.1\u300010.0.0.2\u00a0fe80::1", {"10.0.0.1", "10.0.0.2", "fe80::1"}},  // wide blanks split
      {"10.0.0.1 10.0.0.1 ::1", {"10.0.0.1", "10.0.0.1", "::1"}},                    // duplicates stay
      {"10.0.0.256", {"10.0.0.256"}},                                                // no range check, only characters
      {"FE80::ABCD", {"FE80::ABCD"}},
      {"..", {".."}},
  };
  for (const auto& c : cases) {
    // The starting text proves that a successful split clears bad, and does not merely leave it
    // alone.
    std::string bad = "unset";
    EXPECT_EQ(split_admin_ips(c.text, &bad), c.pieces) << c.text;
    EXPECT_EQ(bad, "") << c.text;
  }
}

TEST(AdminIps, ReportsTheFirstPieceThatBreaksTheCharacterRule) {
  // The two lengths sit on either side of the limit: 45 characters pass and 46 are reported, even
  // after a valid piece.
  std::string long_ok(45, '1'), too_long(46, '1');
  struct Case {
    std::string text, bad;
  } cases[] = {
      {"gateway", "gateway"},
      {"10.0.0.1 x 10.0.0.2 zz", "x"},  // one character is too short, and it comes first
      {"10.0.0.1 10.0.0.1/24", "10.0.0.1/24"},
      {"1", "1"},
      {too_long, too_long},
      {long_ok + " " + too_long, too_long},
      {"10.0.0.1\u200b10.0.0.2", "10.0.0.1\u200b10.0.0.2"},  // a zero-width space does not split
      {"호스트", "호스트"},
      {"10.0.0.1;10.0.0.2", "10.0.0.1;10.0.0.2"},
  };
  for (const auto& c : cases) {
    std::string bad;
    split_admin_ips(c.text, &bad);
    EXPECT_EQ(bad, c.bad) << c.text;
  }
}

TEST(AdminIps, StoredListFallsBackToLoopbackWhenBroken) {
  const Ips loop{"127.0.0.1", "::1"};
  struct Case {
    std::string stored;
    Ips ips;
  } cases[] = {
      {"", loop},
      {"not json", loop},
      {"{\"a\": 1}", loop},
      {"\"127.0.0.1\"", loop},
      {"[\"10.0.0.1\", 5]", loop},
      {"[\"10.0.0.1\"", loop},
      {"[\"\xff\"]", loop},  // not UTF-8
      {"[\"\\ud800\"]", loop},
      {"[\"10.0.0.1\", \"127.0.0.1\"]", {"10.0.0.1", "127.0.0.1"}},
      {"[]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_admin_ips(c.stored), c.ips) << c.stored;
}

// The search goes on after a candidate that does not fit, and it needs no cookie boundary before
// the name. Upper-case digits, 31 digits or a blank after the equals sign give no token.
TEST(SessionToken, FirstLwAdmFollowedByThirtyTwoLowerHexDigits) {
  const std::string tok = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string cookie, token;
  } cases[] = {
      {"", ""},
      {"lw_adm=" + tok, tok},
      {"lw_uid=00112233445566778899; lw_adm=" + tok + "; x=1", tok},
      {"lw_adm=" + tok + "ffff", tok},  // what follows is ignored
      {"lw_adm=" + tok.substr(0, 31), ""},
      {"lw_adm=0123456789ABCDEF0123456789ABCDEF", ""},
      {"lw_adm=zz; lw_adm=" + tok, tok},  // a broken first one is passed over
      {"xlw_adm=" + tok, tok},            // found anywhere in the header
      {"lw_adm= " + tok, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(session_token_in(c.cookie), c.token) << c.cookie;
}

// Text keeps its leading zeros, so "0012" and the number 12 are different PINs. A missing value
// and a JSON null both give nullopt, not an empty PIN.
TEST(PinText, TextAsItIsNumbersPlainOtherValuesNone) {
  Json text("0012"), integer(1234), neg(-7), frac(1.5), null, yes(true), arr(JsonArray{Json("1")}),
      obj(JsonObject{{"a", 1}});
  EXPECT_EQ(pin_text(&text), "0012");
  EXPECT_EQ(pin_text(&integer), "1234");
  EXPECT_EQ(pin_text(&neg), "-7");
  EXPECT_EQ(pin_text(&frac), "1.5");
  for (const Json* v : {&null, &yes, &arr, &obj}) EXPECT_EQ(pin_text(v), std::nullopt) << to_json(*v);
  EXPECT_EQ(pin_text(nullptr), std::nullopt);
}

// The digests are written out, so a change to the prefix or to how the PIN's bytes are fed in
// fails here; hashes made before such a change would no longer match. An empty PIN is hashed like
// any other.
TEST(HashPin, Sha256OfPrefixedPin) {
  EXPECT_EQ(hash_pin("1234"), "ec03a1ff9110ea68fe35c25b520304d6dd90e545e5d1f55fdd5e264f751fb443");
  EXPECT_EQ(hash_pin(""), "4950512cab5101485937f3b49c7c2dacaa4c646ef1196e30aee86a9316c4922c");
  EXPECT_EQ(hash_pin("비밀"), "459b854389362a66510bc0e85ca83a68e1b785a29d99df242b28d28bc8048b12");
}

}  // namespace
}  // namespace lw
