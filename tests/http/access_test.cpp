// Administrator rights, PIN login, first-run setup, the administrator's
// settings and group deletion, /api/me and the view preference, through HTTP.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "access/admin.hpp"
#include "access/host_check.hpp"
#include "access/throttle.hpp"
#include "host/lan.hpp"
#include "base/hash.hpp"
#include "base/json.hpp"
#include "store/settings.hpp"
#include "tests/support/checks.hpp"
#include "tests/support/rows.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

const std::string LOOPBACK_ONLY = "[\"127.0.0.1\", \"::1\"]";
// The tests below cut tokens out with substr(7, 32): 7 is the length of "lw_adm=" and 32 the
// length matched here. A change of token length must be made in both places.
const std::string TOKEN_RE = "[0-9a-f]{32}";

// Writes the row behind the endpoints' back, with none of their checking or normalising, so a test
// can plant a damaged list, an odd setup_done or a ready-made PIN digest. The server picks the
// value up on a later request.
void put_setting(const TestServer& srv, const std::string& key, const std::string& value) {
  Db db = srv.db();
  put_set(db, key, value);
}

// The guessing record of the key as "failures until last_failure", or "<absent>".
std::string throttle_row(const TestServer& srv, const std::string& key) {
  Db db = srv.db();
  auto r = load_throttle(db, key);
  // One text for all three numbers lets a test compare the whole record before and after an
  // attempt: ThrottleRecord{5, 1, 900} reads "5 1 900". If either the count or a time moves, the
  // texts differ.
  return r ? std::to_string(r->failures) + " " + std::to_string(r->until) + " " + std::to_string(r->last_failure)
           : "<absent>";
}

// Hands save_throttle the record's own last_failure as the final argument, where the budget test
// passes the present. Tests use this to put the end of a wait into the past instead of sleeping
// through it.
void put_throttle(const TestServer& srv, const std::string& key, const ThrottleRecord& r) {
  Db db = srv.db();
  save_throttle(db, key, r, r.last_failure);
}

// Asks the server rather than the database, so the answer covers both ways to the right: the
// client's address and the cookies it holds. A missing member records a failure before false is
// returned, so an EXPECT_FALSE around this call cannot pass unnoticed on a broken reply.
bool me_is_admin(Client& c) {
  Json me = c.get("/api/me").json();
  const Json* admin = me.get("is_admin");
  EXPECT_NE(admin, nullptr) << "/api/me without is_admin";
  return admin && admin->as_bool();
}

TEST(AccessSetup, FirstSetupOnlyFromTheInstallingPcThenOnlyByAdministrators) {
  TestServer srv;
  Client lan(srv, "127.0.0.2"), local(srv, "127.0.0.1");

  auto r = lan.post("/api/setup", JsonObject{{"title", "우리 점심"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"설치한 PC에서 초기 설정을 먼저 해주세요\"}");
  // The refusal has to come before any write. A stored title without setup_done would already show
  // that half of the request was carried out.
  EXPECT_EQ(setting(srv.db_path(), "setup_done"), "<absent>");
  EXPECT_EQ(setting(srv.db_path(), "title"), "<absent>");
  EXPECT_FALSE(lan.get("/api/me").json().get("setup_done")->as_bool());

  r = local.post("/api/setup", JsonObject{{"title", "우리 점심"}, {"pin", "4321"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_EQ(setting(srv.db_path(), "setup_done"), "1");
  EXPECT_EQ(setting(srv.db_path(), "title"), "우리 점심");
  // The request named no admin_ips, so setup stores the loopback pair by itself. This row is what
  // keeps the installing PC an administrator afterwards.
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), LOOPBACK_ONLY);
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("4321"));
  // Read through the other client on purpose: title and setup state are shown to ordinary visitors
  // too.
  Json me = lan.get("/api/me").json();
  EXPECT_TRUE(me.get("setup_done")->as_bool());
  EXPECT_EQ(me.get("title")->as_string(), "우리 점심");

  r = lan.post("/api/setup", JsonObject{{"title", "가로채기"}});
  EXPECT_EQ(r.status, 403);
  // The text differs from the first refusal because the rule has changed: before setup the
  // installing PC is asked for, after setup an administrator is.
  EXPECT_EQ(r.error(), "관리자만 설정할 수 있습니다");
  EXPECT_EQ(setting(srv.db_path(), "title"), "우리 점심");

  // Once set up, a setup run by an administrator is a settings save.
  r = local.post("/api/setup", JsonObject{{"title", "새 제목"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(setting(srv.db_path(), "title"), "새 제목");
  // A body without a pin leaves the stored digest alone, so repeating setup to change the title
  // does not lose the PIN.
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("4321"));

  // An administrator by PIN may run it from another PC too.
  ASSERT_EQ(lan.post("/api/admin/login", JsonObject{{"pin", "4321"}}).status, 200);
  // This passes on the session cookie that the login just gave this client. Its address is still
  // not on the list.
  EXPECT_EQ(lan.post("/api/setup", JsonObject{{"title", "원격"}}).status, 200);
  EXPECT_EQ(setting(srv.db_path(), "title"), "원격");
}

TEST(AccessSetup, BadAddressWritesNothingInEitherEndpoint) {
  TestServer srv;
  Client local(srv, "127.0.0.1");
  // The bad word stands between two good addresses, and the other members are all acceptable. A
  // handler that stored values as it went would therefore leave traces that the loops below find.
  JsonObject body{{"admin_ips", "10.0.0.1, gateway 10.0.0.2"},
                  {"title", "바뀐 제목"},
                  {"pin", "9999"},
                  {"public_url", "http://x"},
                  {"open_create", false}};

  auto r = local.post("/api/setup", body);
  // The same bad list gets two different answers: /api/setup gives 500 with the server error
  // prefix, /api/admin/settings gives 400 with the bare message. Both are pinned here, so moving
  // the check to shared code must keep them apart.
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), "서버 오류: IP 형식이 올바르지 않습니다: gateway");
  for (const char* k : {"setup_done", "admin_ips", "title", "pin_hash", "public_url", "open_create"})
    EXPECT_EQ(setting(srv.db_path(), k), "<absent>") << k;

  // A good setup comes first so that the second half can tell "kept the old value" from "wrote
  // nothing at all".
  ASSERT_EQ(local.post("/api/setup", JsonObject{{"admin_ips", "10.0.0.9"}, {"title", "처음"}}).status, 200);
  const std::string ips = setting(srv.db_path(), "admin_ips");
  r = local.post("/api/admin/settings", body);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"IP 형식이 올바르지 않습니다: gateway\"}");
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), ips);
  EXPECT_EQ(setting(srv.db_path(), "title"), "처음");
  // The good setup did not send these three members and so made no rows for them. They must still
  // be absent after the refused save.
  for (const char* k : {"pin_hash", "public_url", "open_create"}) EXPECT_EQ(setting(srv.db_path(), k), "<absent>") << k;
}

TEST(AccessSettings, AddressListRules) {
  TestServer srv;
  srv.mark_setup_done();
  Client local(srv, "127.0.0.1");
  struct Case {
    Json admin_ips;  // null: member left out
    // Compared as exact text, so the blank after each comma in the stored JSON is part of what is
    // checked.
    std::string stored;
  } cases[] = {
      {Json(), LOOPBACK_ONLY},
      {Json(""), LOOPBACK_ONLY},
      {Json("10.0.0.5, 10.0.0.6  10.0.0.7"), "[\"10.0.0.5\", \"10.0.0.6\", \"10.0.0.7\", \"127.0.0.1\", \"::1\"]"},
      {Json("::1 10.0.0.1 10.0.0.1"), "[\"::1\", \"10.0.0.1\", \"10.0.0.1\", \"127.0.0.1\"]"},
      {Json("127.0.0.1"), LOOPBACK_ONLY},
      {Json("10.0.0.256"), "[\"10.0.0.256\", \"127.0.0.1\", \"::1\"]"},
      // The list as /api/admin shows it is taken back as well.
      {Json(JsonArray{Json("10.0.0.5"), Json("::1")}), "[\"10.0.0.5\", \"::1\", \"127.0.0.1\"]"},
  };
  // The cases share one server and run in order, each replacing the list of the one before. The
  // last one's list is what the check after the bad cases expects to find.
  for (const auto& c : cases) {
    JsonObject body;
    // Null stands for "member left out", not for a JSON null in the request. With no list stored
    // before, leaving it out still writes the loopback pair.
    if (!c.admin_ips.is_null()) body.emplace_back("admin_ips", c.admin_ips);
    auto r = local.post("/api/admin/settings", body);
    EXPECT_EQ(r.status, 200) << to_json(c.admin_ips) << r.body;
    EXPECT_EQ(setting(srv.db_path(), "admin_ips"), c.stored) << to_json(c.admin_ips);
  }

  struct Bad {
    Json admin_ips;
    std::string message;
  } bads[] = {
      {Json("gateway"), "IP 형식이 올바르지 않습니다: gateway"},
      {Json("10.0.0.1 1"), "IP 형식이 올바르지 않습니다: 1"},
      {Json(std::string(46, '1')), "IP 형식이 올바르지 않습니다: " + std::string(46, '1')},
      {Json(true), "IP 형식이 올바르지 않습니다: true"},
      {Json(JsonArray{Json("10.0.0.1"), Json(JsonObject{})}), "IP 형식이 올바르지 않습니다: {}"},
  };
  for (const auto& b : bads) {
    auto r = local.post("/api/admin/settings", JsonObject{{"admin_ips", b.admin_ips}});
    EXPECT_EQ(r.status, 400) << to_json(b.admin_ips);
    EXPECT_EQ(r.error(), b.message);
  }
  // Five refused saves later the list is still the one from the last good case, even though two of
  // the bad lists began with a good address.
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), "[\"10.0.0.5\", \"::1\", \"127.0.0.1\"]");
}

TEST(AccessSettings, ListedAddressIsAdministratorAndBrokenListFallsBackToLoopback) {
  TestServer srv;
  srv.mark_setup_done();
  Client local(srv, "127.0.0.1"), lan(srv, "127.0.0.2");
  EXPECT_FALSE(me_is_admin(lan));
  // The request names one address, but the loopback pair is added to it, so this save does not
  // take the right away from the PC that made it.
  ASSERT_EQ(local.post("/api/admin/settings", JsonObject{{"admin_ips", "127.0.0.2"}}).status, 200);
  EXPECT_TRUE(me_is_admin(lan));
  EXPECT_EQ(lan.get("/api/admin").status, 200);

  // The closing bracket is missing, so the text does not parse as JSON. The server then falls back
  // to the loopback pair: the address that can still be read in the text loses its right, and the
  // installing PC can get in to repair the list.
  put_setting(srv, "admin_ips", "[\"127.0.0.2\"");  // damaged by hand
  EXPECT_FALSE(me_is_admin(lan));
  EXPECT_TRUE(me_is_admin(local));
  Json admin = local.get("/api/admin").json();
  // /api/admin shows the list in force, not the damaged text that is still stored.
  EXPECT_EQ(to_json(*admin.get("admin_ips")), LOOPBACK_ONLY);
}

TEST(AccessSettings, TitlePublicAddressAndOpenCreate) {
  TestServer srv;
  srv.mark_setup_done();
  Client local(srv, "127.0.0.1");
  // Expects 200 every time: for these three settings odd values are normalised, not refused. What
  // they turn into is checked by the caller.
  auto save = [&](JsonObject body) {
    auto r = local.post("/api/admin/settings", body);
    EXPECT_EQ(r.status, 200) << r.body;
  };
  // Each of these letters takes three bytes in UTF-8, which tells a limit in characters from one
  // in bytes. The 50 letters are 150 bytes and 40 of them must stay; a cut at 40 bytes would keep
  // 13 letters and a broken piece of the next.
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "가";
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "가";

  // A title that is not a string is not converted: the number 5 gives the default title, not "5".
  // A null does the same, unlike a member that is left out.
  struct TitleCase {
    Json title;
    std::string stored;
  } titles[] = {
      {Json(fifty), forty}, {Json("  점심 투표  "), "점심 투표"},
      {Json(""), "라들휠"}, {Json("   "), ""},  // the default is chosen before the trim
      {Json(5), "라들휠"},  {Json(), "라들휠"},
  };
  for (const auto& t : titles) {
    save({{"title", t.title}});
    EXPECT_EQ(setting(srv.db_path(), "title"), t.stored) << to_json(t.title);
  }
  save({{"title", "그대로"}});
  // An empty body must leave the title as it is.
  save({});
  EXPECT_EQ(setting(srv.db_path(), "title"), "그대로");

  std::string long_url = "  http://" + std::string(250, 'a');
  struct UrlCase {
    Json url;
    std::string stored;
  } urls[] = {
      {Json(" http://lunch.example:8090 "), "http://lunch.example:8090"},
      {Json(long_url), "http://" + std::string(193, 'a')},
      {Json(8090), "8090"},
      {Json(), ""},  // null clears it
      {Json("http://again"), "http://again"},
      {Json(JsonArray{Json("x")}), ""},
  };
  for (const auto& u : urls) {
    save({{"public_url", u.url}});
    EXPECT_EQ(setting(srv.db_path(), "public_url"), u.stored) << to_json(u.url);
  }
  save({{"public_url", "http://kept"}});
  save({{"title", "다른 것"}});
  EXPECT_EQ(setting(srv.db_path(), "public_url"), "http://kept");

  // Any JSON value is read as on or off and stored as "1" or "0". Zero, an empty string, null and
  // an empty array are off; a string with text in it is on, so "no" switches the setting on.
  struct OpenCase {
    Json value;
    std::string stored;
    // What /api/me must report for the stored value, read back through a client that is no
    // administrator.
    bool shown;
  } opens[] = {
      {Json(false), "0", false}, {Json(true), "1", true}, {Json(0), "0", false}, {Json("no"), "1", true},
      {Json(""), "0", false},    {Json(2), "1", true},    {Json(), "0", false},  {Json(JsonArray{}), "0", false},
  };
  Client lan(srv, "127.0.0.2");
  for (const auto& o : opens) {
    save({{"open_create", o.value}});
    EXPECT_EQ(setting(srv.db_path(), "open_create"), o.stored) << to_json(o.value);
    EXPECT_EQ(lan.get("/api/me").json().get("open_create")->as_bool(), o.shown) << to_json(o.value);
  }
  save({{"title", "x"}});
  // The last case above left "0", and saving just a title must not bring the default, which is on,
  // back.
  EXPECT_EQ(setting(srv.db_path(), "open_create"), "0");
  EXPECT_EQ(setting(srv.db_path(), "setup_done"), "1");
}

TEST(AccessSettings, OnlyAdministratorsSaveSettings) {
  TestServer srv;
  srv.mark_setup_done();
  Client lan(srv, "127.0.0.2");
  // The body would put the sender's own address on the list. The right is therefore judged by the
  // state before the request, and nothing of a refused body may be stored.
  auto r = lan.post("/api/admin/settings", JsonObject{{"title", "몰래"}, {"admin_ips", "127.0.0.2"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "관리자만 바꿀 수 있습니다");
  EXPECT_EQ(setting(srv.db_path(), "title"), "<absent>");
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), "<absent>");
}

TEST(AccessPin, ChangedButNeverRemoved) {
  TestServer srv;
  srv.mark_setup_done();
  Client local(srv, "127.0.0.1");
  // Saves the value and returns the digest stored afterwards. The status is 200 even for values
  // that cannot be a PIN, so the digest is what tells whether one was taken.
  auto save_pin = [&](const Json& pin) {
    EXPECT_EQ(local.post("/api/admin/settings", JsonObject{{"pin", pin}}).status, 200) << to_json(pin);
    return setting(srv.db_path(), "pin_hash");
  };
  // With no PIN set yet, the unusable values must not create one. The loop further down sends such
  // values again over an existing PIN, where they must keep it.
  EXPECT_EQ(save_pin(Json("")), "<absent>");
  EXPECT_EQ(save_pin(Json(0)), "<absent>");
  EXPECT_EQ(save_pin(Json(true)), "<absent>");  // not a PIN text: never stored
  EXPECT_EQ(save_pin(Json("1234")), hash_pin("1234"));
  // No value sent here counts as "remove the PIN". A form that sends its PIN field empty therefore
  // leaves the old PIN in force.
  for (const Json& keep :
       {Json(""), Json(0), Json(), Json(false), Json(true), Json(JsonArray{Json("9")}), Json(JsonObject{{"a", 1}})})
    EXPECT_EQ(save_pin(keep), hash_pin("1234")) << to_json(keep);
  EXPECT_EQ(local.post("/api/admin/settings", JsonObject{}).status, 200);
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("1234"));
  // A number is taken as its decimal digits, so 5678 and "5678" give the same digest. Zero is the
  // exception seen above: it counts as no PIN.
  EXPECT_EQ(save_pin(Json(5678)), hash_pin("5678"));
  EXPECT_EQ(save_pin(Json(" 비밀 ")), hash_pin(" 비밀 "));  // no trimming: the PIN is what was typed

  Json admin = local.get("/api/admin").json();
  EXPECT_TRUE(admin.get("has_pin")->as_bool());
}

TEST(AccessLogin, NoPinSetRefusesEveryAttempt) {
  TestServer srv;
  srv.mark_setup_done();
  Client lan(srv, "127.0.0.2");
  // A missing, empty, null or plausible PIN all get the same answer, so the reply does not tell
  // that no PIN has been set.
  for (const Json& body : {Json(JsonObject{}), Json(JsonObject{{"pin", ""}}), Json(JsonObject{{"pin", "1234"}}),
                           Json(JsonObject{{"pin", Json()}})}) {
    auto r = lan.post("/api/admin/login", body);
    EXPECT_EQ(r.status, 403) << to_json(body);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"PIN이 맞지 않습니다\"}");
    // A first visit may well be given a cookie, the visitor id. So the check is that no session
    // cookie comes, not that the header is absent.
    EXPECT_EQ(r.header("Set-Cookie") ? r.header("Set-Cookie")->find("lw_adm") : std::string::npos, std::string::npos);
  }
  put_setting(srv, "pin_hash", "");  // an empty stored digest is no PIN either
  EXPECT_EQ(lan.post("/api/admin/login", JsonObject{{"pin", ""}}).status, 403);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 0);
}

// Setup done, and the installing PC (local, at 127.0.0.1) sets the PIN 2468.
void set_pin_2468(const TestServer& srv, Client& local) {
  srv.mark_setup_done();
  // A failed ASSERT leaves just this helper, not the test that called it. That is why callers wrap
  // the call in ASSERT_NO_FATAL_FAILURE. The PIN is saved as a number and later typed as text,
  // which must match.
  ASSERT_EQ(local.post("/api/admin/settings", JsonObject{{"pin", 2468}}).status, 200);
}

TEST(AccessLogin, RightPinMakesASessionThatGrantsAdministratorFromAnotherPc) {
  TestServer srv;
  Client local(srv, "127.0.0.1");
  ASSERT_NO_FATAL_FAILURE(set_pin_2468(srv, local));

  Client lan(srv, "127.0.0.2");
  // Each wrong PIN from an address of its own, so that none of them meets
  // the wait that repeated misses from one address earn.
  int guesser = 10;
  for (const Json& wrong : {Json("2469"), Json(""), Json(" 2468"), Json(2468.5), Json(true), Json(JsonArray{})}) {
    Client guess(srv, "127.0.0." + std::to_string(guesser++));
    auto r = guess.post("/api/admin/login", JsonObject{{"pin", wrong}});
    EXPECT_EQ(r.status, 403) << to_json(wrong);
    EXPECT_EQ(r.error(), "PIN이 맞지 않습니다");
  }
  EXPECT_EQ(lan.post("/api/admin/login", JsonObject{{"pin", "2469"}}).error(), "PIN이 맞지 않습니다");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 0);
  EXPECT_FALSE(me_is_admin(lan));
  EXPECT_EQ(lan.get("/api/admin").status, 403);

  // A fresh browser: its visitor cookie comes first, then the session cookie.
  Client fresh(srv, "127.0.0.2");
  auto r = fresh.post("/api/admin/login", JsonObject{{"pin", "2468"}});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  std::vector<std::string> cookies;
  for (const auto& [name, value] : r.headers)
    if (name == "Set-Cookie") cookies.push_back(value);
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0].rfind("lw_uid=", 0), 0u) << cookies[0];
  EXPECT_TRUE(
      std::regex_match(cookies[1], std::regex("lw_adm=(" + TOKEN_RE + "); Path=/; Max-Age=2592000; SameSite=Lax")))
      << cookies[1];
  std::string token = cookies[1].substr(7, 32);
  {
    Db db = srv.db();
    // The file holds the token's digest, not the token.
    EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions WHERE token = '" + token + "'"), 0);
    SQLite::Statement q(db, "SELECT created FROM sessions WHERE token = ?");
    q.bind(1, sha256_hex(token));
    ASSERT_TRUE(q.executeStep());
    EXPECT_TRUE(
        std::regex_match(q.getColumn(0).getString(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")));
  }
  EXPECT_TRUE(me_is_admin(fresh));
  EXPECT_EQ(fresh.get("/api/admin").status, 200);
  EXPECT_FALSE(me_is_admin(lan));  // the other browser stays ordinary

  // A browser that already has its visitor cookie gets only the session one;
  // each login makes a token of its own. The number PIN matches its text.
  r = lan.post("/api/admin/login", JsonObject{{"pin", 2468}});
  ASSERT_EQ(r.status, 200);
  ASSERT_NE(r.header("Set-Cookie"), nullptr);
  EXPECT_EQ(r.header("Set-Cookie")->rfind("lw_adm=", 0), 0u);
  EXPECT_NE(r.header("Set-Cookie")->substr(7, 32), token);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 2);
  EXPECT_TRUE(me_is_admin(lan));

  // The same token sent by hand from yet another browser works; the token is
  // found wherever it sits in the header.
  Client other(srv, "127.0.0.2");
  other.set_cookie_header("theme=dark; lw_adm=nope; lw_adm=" + token);
  EXPECT_TRUE(me_is_admin(other));
}

TEST(AccessLogin, UnknownOrMalformedSessionCookieGivesNoRights) {
  TestServer srv;
  srv.mark_setup_done();
  std::string known;
  {
    Db db = srv.db();
    known = "00112233445566778899aabbccddeeff";
    db.exec("INSERT INTO sessions (token, created) VALUES ('" + sha256_hex(known) + "', '2025-01-01T12:00:00')");
  }
  for (std::string cookie :
       {std::string("lw_adm=ffeeddccbbaa99887766554433221100"), std::string("lw_adm=00112233445566778899AABBCCDDEEFF"),
        std::string("lw_adm=00112233445566778899aabbccddee"), std::string("lw_adm=")}) {
    Client c(srv, "127.0.0.2");
    c.set_cookie_header(cookie);
    EXPECT_FALSE(me_is_admin(c)) << cookie;
    auto r = c.get("/api/admin");
    EXPECT_EQ(r.status, 403) << cookie;
    EXPECT_EQ(r.error(), "관리자만 볼 수 있습니다");
    EXPECT_EQ(c.post("/api/admin/delgroup", JsonObject{{"group_id", 1}}).status, 403);
  }
  Client c(srv, "127.0.0.2");
  c.set_cookie_header("lw_adm=" + known);
  EXPECT_TRUE(me_is_admin(c));

  // What the file holds is worth nothing as a cookie: neither the digest
  // (nor its first 32 digits) nor a token an older file kept in the clear.
  std::string digest = sha256_hex(known);
  {
    Db db = srv.db();
    db.exec("INSERT INTO sessions (token, created) VALUES ('ffeeddccbbaa99887766554433221100', '2025-01-01')");
  }
  for (std::string cookie :
       {"lw_adm=" + digest, "lw_adm=" + digest.substr(0, 32), std::string("lw_adm=ffeeddccbbaa99887766554433221100")}) {
    Client thief(srv, "127.0.0.2");
    thief.set_cookie_header(cookie);
    EXPECT_FALSE(me_is_admin(thief)) << cookie;
    EXPECT_EQ(thief.get("/api/admin").status, 403) << cookie;
  }
}

TEST(AccessLogin, LogoutEndsTheSessionEverywhereAndDropsTheCookie) {
  TestServer srv;
  Client local(srv, "127.0.0.1");
  ASSERT_NO_FATAL_FAILURE(set_pin_2468(srv, local));

  Client lan(srv, "127.0.0.2");
  ASSERT_EQ(lan.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  // A second session from the same address, to show that logging out ends one token and not all
  // those of an address.
  Client keep(srv, "127.0.0.2");
  ASSERT_EQ(keep.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  ASSERT_TRUE(me_is_admin(lan));

  auto r = lan.post("/api/admin/logout", JsonObject{});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  ASSERT_NE(r.header("Set-Cookie"), nullptr);
  // Max-Age=0 makes the browser drop the cookie at once. Path must be the same as at login, or the
  // browser would treat it as a different cookie and keep the old one.
  EXPECT_EQ(*r.header("Set-Cookie"), "lw_adm=; Path=/; Max-Age=0; SameSite=Lax");
  // The client still sends the old token: it is no longer worth anything.
  EXPECT_FALSE(me_is_admin(lan));
  EXPECT_EQ(lan.get("/api/admin").status, 403);
  // Only that session ended; a logout without a session changes nothing.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 1);
  EXPECT_TRUE(me_is_admin(keep));
  Client nobody(srv, "127.0.0.3");
  EXPECT_EQ(nobody.post("/api/admin/logout", JsonObject{}).status, 200);
  // One row is left, the session of keep. The logout of a client without a session must not touch
  // it.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 1);
  // The installing PC is an administrator by its address, session or not.
  EXPECT_EQ(local.post("/api/admin/logout", JsonObject{}).status, 200);
  EXPECT_TRUE(me_is_admin(local));
}

TEST(AccessMe, MembersInOrderWithGroupsKindsAndAddresses) {
  TestServer srv;
  srv.mark_setup_done();
  Client lan(srv, "127.0.0.2"), local(srv, "127.0.0.1");
  // The groups are made alternately by two visitors, and lan joins the middle one last. The
  // expected list still has it in the middle, so the order is that of creation and not that of
  // joining.
  int64_t first = make_group(lan, "점심팟", "철수");
  int64_t other = make_group(local, "남의 팟", "영희");
  int64_t second = make_group(lan, "커피팟", "철수2");
  ASSERT_EQ(lan.post("/api/join", JsonObject{{"code", group_code(srv, other)}, {"nick", "손님"}}).status, 200);

  auto r = lan.get("/api/me");
  ASSERT_EQ(r.status, 200);
  Json me = r.json();
  // keys() gives the members in the order of the reply, so this fails when a member moves as well
  // as when one is added or lost.
  EXPECT_EQ(keys(me), (std::vector<std::string>{"ok", "uid", "ip", "title", "setup_done", "is_admin", "is_local",
                                                "view", "groups", "kinds", "new_name", "open_create", "urls"}));
  EXPECT_TRUE(me.get("ok")->as_bool());
  EXPECT_EQ(me.get("uid")->as_string(), lan.uid());
  EXPECT_EQ(me.get("ip")->as_string(), "127.0.0.2");
  EXPECT_EQ(me.get("title")->as_string(), "라들휠");
  EXPECT_FALSE(me.get("is_admin")->as_bool());
  EXPECT_FALSE(me.get("is_local")->as_bool());
  EXPECT_EQ(me.get("view")->as_string(), "slot");
  EXPECT_EQ(to_json(*me.get("kinds")), "{\"meal\": \"식사\", \"dessert\": \"디저트·커피\"}");
  EXPECT_EQ(me.get("new_name")->as_string(), "안 가본 데 가기");
  EXPECT_TRUE(me.get("open_create")->as_bool());

  // The ids and codes differ from run to run and are filled in from the database. Comparing the
  // finished text also pins the order of members within each group.
  const std::string expect_groups =
      "[{\"id\": " + std::to_string(first) + ", \"name\": \"점심팟\", \"code\": \"" + group_code(srv, first) +
      "\", \"role\": \"owner\", \"nick\": \"철수\"}, {\"id\": " + std::to_string(other) +
      ", \"name\": \"남의 팟\", \"code\": \"" + group_code(srv, other) +
      "\", \"role\": \"member\", \"nick\": \"손님\"}, {\"id\": " + std::to_string(second) +
      ", \"name\": \"커피팟\", \"code\": \"" + group_code(srv, second) +
      "\", \"role\": \"owner\", \"nick\": \"철수2\"}]";
  EXPECT_EQ(to_json(*me.get("groups")), expect_groups);

  const Json& urls = *me.get("urls");
  EXPECT_EQ(keys(urls), (std::vector<std::string>{"lan", "public"}));
  // A PC without a LAN address gives an empty list, and the loop then checks nothing. Where there
  // are entries, each must be an IPv4 address with the port this server really listens on.
  for (const Json& u : urls.get("lan")->as_array())
    EXPECT_TRUE(
        std::regex_match(u.as_string(), std::regex(R"(http://\d+\.\d+\.\d+\.\d+:)" + std::to_string(srv.port()))))
        << u.as_string();
  EXPECT_EQ(urls.get("public")->as_string(), "");

  ASSERT_EQ(
      local.post("/api/admin/settings", JsonObject{{"public_url", "http://점심.example"}, {"title", "밥"}}).status,
      200);
  me = local.get("/api/me").json();
  EXPECT_TRUE(me.get("is_admin")->as_bool());
  EXPECT_TRUE(me.get("is_local")->as_bool());
  EXPECT_EQ(me.get("ip")->as_string(), "127.0.0.1");
  EXPECT_EQ(me.get("title")->as_string(), "밥");
  EXPECT_EQ(me.get("urls")->get("public")->as_string(), "http://점심.example");
  // The administrator sees just the group it belongs to, not all three: being an administrator
  // adds nothing to this list.
  EXPECT_EQ(me.get("groups")->as_array().size(), 1u);

  // A first visit is answered with the id that the reply's cookie carries.
  Client fresh(srv, "127.0.0.2");
  r = fresh.get("/api/me");
  ASSERT_NE(r.header("Set-Cookie"), nullptr);
  // The id must be settled before the body is written, since the page is told the same id that its
  // cookie will carry from now on.
  EXPECT_EQ(r.header("Set-Cookie")->rfind("lw_uid=" + r.json().get("uid")->as_string(), 0), 0u);
  EXPECT_EQ(r.json().get("groups")->as_array().size(), 0u);
}

TEST(AccessMe, SetupStateBeforeSetup) {
  TestServer srv;
  Client lan(srv, "127.0.0.2");
  Json me = lan.get("/api/me").json();
  EXPECT_FALSE(me.get("setup_done")->as_bool());
  // With no open_create row the answer is true, so the setting is on until someone saves it as
  // off.
  EXPECT_TRUE(me.get("open_create")->as_bool());
  put_setting(srv, "setup_done", "yes");  // only "1" counts
  EXPECT_FALSE(lan.get("/api/me").json().get("setup_done")->as_bool());
}

TEST(AccessAdmin, ShowsSettingsAndCountsPerGroup) {
  TestServer srv;
  srv.mark_setup_done();
  Client lan(srv, "127.0.0.2"), local(srv, "127.0.0.1"), guest(srv, "127.0.0.3");

  auto r = lan.get("/api/admin");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"관리자만 볼 수 있습니다\"}");

  Json admin = local.get("/api/admin").json();
  EXPECT_EQ(to_json(admin),
            "{\"ok\": true, \"admin_ips\": [\"127.0.0.1\", \"::1\"], \"has_pin\": false, \"title\": \"라들휠\", "
            "\"public_url\": \"\", \"open_create\": true, \"groups\": [], \"warnings\": []}");

  int64_t g1 = make_group(lan, "첫째", "가");
  int64_t g2 = make_group(lan, "둘째", "나");
  ASSERT_EQ(guest.post("/api/join", JsonObject{{"code", group_code(srv, g1)}, {"nick", "다"}}).status, 200);
  {
    Db db = srv.db();
    // Start from a known list: whatever the group began with, plus three
    // live places, one removed place, and NEW_NAME (never counted).
    db.exec("DELETE FROM restaurants WHERE group_id = " + std::to_string(g1) + " AND name <> '안 가본 데 가기'");
    struct Row {
      const char* name;
      const char* kind;
      bool active;
    } rows[] = {
        {"김밥집", "meal", true}, {"국수집", "meal", true}, {"카페", "dessert", true}, {"닫은 집", "meal", false}};
    for (const auto& row : rows) add_place(db, g1, row.name, row.kind, "", row.active);
    db.exec("DELETE FROM restaurants WHERE group_id = " + std::to_string(g2) + " AND name <> '안 가본 데 가기'");
  }
  ASSERT_EQ(local
                .post("/api/admin/settings", JsonObject{{"admin_ips", "10.1.1.1"},
                                                        {"pin", "77"},
                                                        {"title", "관리"},
                                                        {"public_url", "http://p"},
                                                        {"open_create", false}})
                .status,
            200);
  admin = local.get("/api/admin").json();
  EXPECT_EQ(keys(admin), (std::vector<std::string>{"ok", "admin_ips", "has_pin", "title", "public_url", "open_create",
                                                   "groups", "warnings"}));
  EXPECT_EQ(to_json(*admin.get("admin_ips")), "[\"10.1.1.1\", \"127.0.0.1\", \"::1\"]");
  EXPECT_TRUE(admin.get("has_pin")->as_bool());
  EXPECT_EQ(admin.get("title")->as_string(), "관리");
  EXPECT_EQ(admin.get("public_url")->as_string(), "http://p");
  EXPECT_FALSE(admin.get("open_create")->as_bool());
  EXPECT_EQ(to_json(*admin.get("groups")),
            "[{\"id\": " + std::to_string(g1) + ", \"name\": \"첫째\", \"code\": \"" + group_code(srv, g1) +
                "\", \"members\": 2, \"rests\": 3}, {\"id\": " + std::to_string(g2) +
                ", \"name\": \"둘째\", \"code\": \"" + group_code(srv, g2) + "\", \"members\": 1, \"rests\": 0}]");
}

TEST(AccessDelgroup, RemovesEveryRowOfTheGroupAndNothingElse) {
  TestServer srv;
  srv.mark_setup_done();
  Client lan(srv, "127.0.0.2"), local(srv, "127.0.0.1");
  int64_t doomed = make_group(lan, "지울 팟", "가");
  int64_t kept = make_group(lan, "남을 팟", "가");
  // Gives a group rows in every table that hangs from it: one member, one place, two spins, four
  // votes and one visit, nine in all on top of what make_group left. Both groups get the same set,
  // so a deletion that reaches too far shows up in the other one.
  auto fill = [&](int64_t g) {
    Db db = srv.db();
    std::string id = std::to_string(g);
    db.exec("INSERT INTO members (group_id, uid, nick, role, joined) VALUES (" + id +
            ", 'aaaaaaaaaaaaaaaa', '동료', 'member', '2025-03-03T12:00:00')");
    db.exec("INSERT INTO restaurants (group_id, name, kind) VALUES (" + id + ", '백반집', 'meal')");
    for (const char* status : {"rejected", "confirmed"}) {
      db.exec("INSERT INTO spins (group_id, kind, name, d, ts, status, by_uid) VALUES (" + id +
              ", 'meal', '백반집', '2025-03-03', '2025-03-03T12:00:00', '" + status + "', 'aaaaaaaaaaaaaaaa')");
      // Read before the votes go in, because each insert on this connection replaces the last row
      // id.
      std::string spin = std::to_string(db.getLastInsertRowid());
      db.exec("INSERT INTO votes (spin_id, uid, vote) VALUES (" + spin + ", 'aaaaaaaaaaaaaaaa', 1)");
      db.exec("INSERT INTO votes (spin_id, uid, vote) VALUES (" + spin + ", 'bbbbbbbbbbbbbbbb', -1)");
      if (std::string(status) == "confirmed")
        db.exec("INSERT INTO visits (group_id, kind, name, d, spin_id) VALUES (" + id +
                ", 'meal', '백반집', '2025-03-03', " + spin + ")");
    }
  };
  fill(doomed);
  fill(kept);
  // Adds up the rows over all six tables, so zero means that none has anything left. Votes carry
  // no group id and are found through the group's spins.
  auto rows_of = [&](int64_t g) {
    std::string id = std::to_string(g);
    return scalar(srv, "SELECT (SELECT COUNT(*) FROM groups WHERE id = " + id +
                           ") + (SELECT COUNT(*) FROM members WHERE group_id = " + id +
                           ") + (SELECT COUNT(*) FROM restaurants WHERE group_id = " + id +
                           ") + (SELECT COUNT(*) FROM spins WHERE group_id = " + id +
                           ") + (SELECT COUNT(*) FROM votes WHERE spin_id IN (SELECT id FROM spins WHERE group_id = " +
                           id + ")) + (SELECT COUNT(*) FROM visits WHERE group_id = " + id + ")");
  };
  const int64_t kept_rows = rows_of(kept);
  ASSERT_GT(rows_of(doomed), 0);

  auto r = lan.post("/api/admin/delgroup", JsonObject{{"group_id", doomed}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "관리자만 지울 수 있습니다");  // the owner is no administrator
  EXPECT_GT(rows_of(doomed), 0);

  // The id is sent as text here and as a number further down; both are accepted.
  r = local.post("/api/admin/delgroup", JsonObject{{"group_id", std::to_string(doomed)}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"ok\": true}");
  EXPECT_EQ(rows_of(doomed), 0);
  // Needed besides rows_of: once the spins are gone, votes left behind no longer belong to any
  // group and would not be counted there.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM votes WHERE spin_id NOT IN (SELECT id FROM spins)"), 0);
  EXPECT_EQ(rows_of(kept), kept_rows);
  // The visitor owned both groups and has one left, so the membership went together with the
  // group.
  EXPECT_EQ(lan.get("/api/me").json().get("groups")->as_array().size(), 1u);

  // Gone already, never there, or no id at all: still a success.
  for (const Json& body :
       {Json(JsonObject{{"group_id", doomed}}), Json(JsonObject{{"group_id", 99999}}), Json(JsonObject{})})
    EXPECT_EQ(local.post("/api/admin/delgroup", body).status, 200) << to_json(body);

  // Text that is no number is answered as a server error, unlike an unknown id. The other group's
  // rows must be untouched all the same.
  r = local.post("/api/admin/delgroup", JsonObject{{"group_id", "둘"}});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error().rfind("서버 오류: ", 0), 0u) << r.error();
  EXPECT_EQ(rows_of(kept), kept_rows);
}

TEST(AccessView, SlotOrRouletteOnly) {
  TestServer srv;
  // Setup has not been done on this server: choosing a view needs neither that nor any right.
  Client lan(srv, "127.0.0.2");
  EXPECT_EQ(lan.get("/api/me").json().get("view")->as_string(), "slot");
  ASSERT_EQ(lan.post("/api/view", JsonObject{{"view", "roulette"}}).status, 200);
  EXPECT_EQ(lan.get("/api/me").json().get("view")->as_string(), "roulette");

  // The name must match exactly. Capitals and a leading blank are refused, not normalised as they
  // would be for a title.
  for (const Json& bad :
       {Json("wheel"), Json("Roulette"), Json(" slot"), Json(""), Json(1), Json(), Json(JsonArray{})}) {
    auto r = lan.post("/api/view", JsonObject{{"view", bad}});
    EXPECT_EQ(r.status, 400) << to_json(bad);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"슬롯머신 또는 룰렛만 선택할 수 있습니다\"}");
  }
  EXPECT_EQ(lan.post("/api/view", JsonObject{}).status, 400);
  // None of the refused values replaced the saved choice with the default.
  EXPECT_EQ(lan.get("/api/me").json().get("view")->as_string(), "roulette");

  ASSERT_EQ(lan.post("/api/view", JsonObject{{"view", "slot"}}).status, 200);
  EXPECT_EQ(lan.get("/api/me").json().get("view")->as_string(), "slot");
  // The visitor has saved twice, and the second save must replace the first instead of adding a
  // row.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM prefs WHERE uid = '" + lan.uid() + "'"), 1);

  // Each visitor keeps a preference of their own.
  Client other(srv, "127.0.0.2");
  // The same address as the first client but another visitor id, so the preference belongs to the
  // cookie.
  EXPECT_EQ(other.get("/api/me").json().get("view")->as_string(), "slot");
}

}  // namespace
}  // namespace lw::test

namespace lw::test {
namespace {

// A request written by hand, so that Host can be any text or missing.
HttpResponse by_hand(const TestServer& srv, const std::string& method, const std::string& target,
                     const std::string& body, const std::vector<std::string>& headers,
                     const std::string& from_ip = "127.0.0.1") {
  // The headers are exactly those the caller lists, with no cookie kept between calls. The default
  // source is the installing PC, so a call that names no other address has the right by address
  // unless its headers take it away.
  return raw_exchange(srv.port(), request_bytes(method, target, body, headers), from_ip);
}

TEST(AccessCrossSite, PostFromAnotherSiteIsRefusedBeforeAnythingAndWithoutACookie) {
  TestServer srv;
  srv.mark_setup_done();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(srv.port());
  const std::string body = "{\"pin\": \"1111\", \"admin_ips\": \"10.9.9.9\"}";
  struct Case {
    // The headers that tell one case from another; the Host is right in all four. Another port on
    // the same host counts as another site, and so does an Origin of "null".
    std::vector<std::string> headers;
  } hostile[] = {
      {{host, "Origin: http://evil.example"}},
      {{host, "Origin: null"}},
      {{host, "Sec-Fetch-Site: cross-site"}},
      {{host, "Origin: http://127.0.0.1:" + std::to_string(srv.port() + 1)}},
  };
  for (const Case& c : hostile) {
    // text/plain needs no preflight, so a page can send it anywhere.
    std::vector<std::string> h = c.headers;
    h.push_back("Content-Type: text/plain");
    for (const char* path : {"/api/admin/settings", "/api/setup", "/api/admin/delgroup", "/api/group"}) {
      auto r = by_hand(srv, "POST", path, body, h);
      // h[1] is the header that makes the case, after the Host at h[0].
      EXPECT_EQ(r.status, 403) << path << " " << h[1];
      EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"다른 사이트에서 보낸 요청은 받지 않습니다\"}");
      EXPECT_EQ(r.header("Set-Cookie"), nullptr) << "a refused request must not replace the visitor id";
    }
  }
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), "<absent>");
  EXPECT_EQ(setting(srv.db_path(), "admin_ips"), "<absent>");
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM groups"), 0);

  // The page's own requests, and clients that send no Origin, go through.
  auto r = by_hand(srv, "POST", "/api/admin/settings", body,
                   {host, "Origin: http://127.0.0.1:" + std::to_string(srv.port()), "Sec-Fetch-Site: same-origin"});
  EXPECT_EQ(r.status, 200) << r.body;
  // The very body that was refused above is now stored, so it was not the content that stopped it.
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("1111"));
  // Origin and Host differ in the case of their letters and must still count as the same site.
  r = by_hand(
      srv, "POST", "/api/view", "{\"view\": \"roulette\"}",
      {"Host: localhost:" + std::to_string(srv.port()), "Origin: http://LOCALHOST:" + std::to_string(srv.port())});
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.header("Set-Cookie"), nullptr);  // a same-origin first visit gets its id
  // Neither Origin nor Sec-Fetch-Site is sent. Their absence is not taken as a sign of another
  // site, which keeps simple programs working.
  r = by_hand(srv, "POST", "/api/view", "{\"view\": \"slot\"}", {host});
  EXPECT_EQ(r.status, 200) << r.body;

  // Reading stays open: a cross-site GET cannot read the reply anyway.
  r = by_hand(srv, "GET", "/api/me", "", {host, "Origin: http://evil.example", "Sec-Fetch-Site: cross-site"});
  EXPECT_EQ(r.status, 200);
}

// The administration and the exports cost memory or reveal data, so a page
// elsewhere may not even GET them: an <img> on a hostile page opened on the
// installing PC (an administrator by address) is such a GET.
TEST(AccessCrossSite, CostlyRoutesRefuseOtherPagesOnGetToo) {
  TestServer srv;
  srv.mark_setup_done();
  Client owner(srv, "127.0.0.1");
  const std::string g = "/api/g/" + std::to_string(make_group(owner)) + "/";
  const std::string port = std::to_string(srv.port());
  const std::string host = "Host: localhost:" + port, cookie = "Cookie: lw_uid=" + owner.uid();
  struct Route {
    const char* method;
    std::string target, body;
  } routes[] = {
      {"GET", "/api/admin", ""},
      {"GET", "/api/admin/backup", ""},
      {"GET", "/api/admin/backups", ""},
      {"GET", "/api/admin/stats", ""},
      {"GET", g + "history.xlsx", ""},
      {"GET", g + "history.csv", ""},
      {"GET", g + "list.xlsx?x=1", ""},
      {"GET", g + "list.csv", ""},
      {"POST", "/api/admin/settings", "{\"title\": \"남의 제목\"}"},
      {"POST", "/api/admin/delgroup", "{\"group_id\": 999}"},
      {"POST", "/api/admin/logout_all", ""},
      {"POST", "/api/admin/login", "{\"pin\": \"1\"}"},
      {"POST", "/api/admin/restore", ""},
  };
  const std::string cross = "{\"ok\": false, \"error\": \"다른 사이트에서 보낸 요청은 받지 않습니다\"}";
  struct Hostile {
    std::vector<std::string> headers;
    std::string error;
  } hostile[] = {
      {{host, cookie, "Sec-Fetch-Site: cross-site"}, cross},
      {{host, cookie, "Sec-Fetch-Site: Same-Site"}, cross},  // another program on this PC
      {{host, cookie, "Origin: https://ads.example"}, cross},
      {{host, cookie, "Origin: http://localhost:" + std::to_string(srv.port() + 1)}, cross},
      {{host, cookie, "Origin: null"}, cross},
      {{"Host: ads.example:" + port, cookie},
       "{\"ok\": false, \"error\": \"" + std::string(FOREIGN_HOST_MESSAGE) + "\"}"},
      {{"Host: ", cookie}, "{\"ok\": false, \"error\": \"" + std::string(FOREIGN_HOST_MESSAGE) + "\"}"},
  };
  for (const Route& r : routes)
    for (const Hostile& h : hostile) {
      auto reply = by_hand(srv, r.method, r.target, r.body, h.headers);
      EXPECT_EQ(reply.status, 403) << r.target << " " << h.headers.back() << " " << h.headers.front();
      EXPECT_EQ(reply.body, h.error) << r.target << " " << h.headers.back() << " " << h.headers.front();
    }
  EXPECT_EQ(setting(srv.db_path(), "title"), "<absent>");

  // The page's own requests, a plain navigation (typed, a bookmark) and
  // programs that send neither header still get through.
  const std::vector<std::string> fine[] = {
      {host, cookie},
      {host, cookie, "Sec-Fetch-Site: none"},
      {host, cookie, "Sec-Fetch-Site: same-origin"},
      {host, cookie, "Sec-Fetch-Site: same-origin", "Origin: http://localhost:" + port},
      {"Host: 127.0.0.1:" + port, cookie},
      {cookie},
  };
  for (const Route& r : routes) {
    if (r.target == "/api/admin/login" || r.target == "/api/admin/restore") continue;  // no PIN, no file
    for (const auto& headers : fine) {
      auto reply = by_hand(srv, r.method, r.target, r.body, headers);
      EXPECT_EQ(reply.status, 200) << r.target << " " << headers.back() << " " << reply.body.substr(0, 200);
    }
  }
  // Other reads stay open to any page: it cannot read their replies.
  auto me = by_hand(srv, "GET", "/api/me", "", {host, "Origin: https://ads.example", "Sec-Fetch-Site: cross-site"});
  EXPECT_EQ(me.status, 200);
  auto state = by_hand(srv, "GET", g + "state", "", {host, cookie, "Sec-Fetch-Site: same-site"});
  EXPECT_EQ(state.status, 200);
}

TEST(AccessHostCheck, AddressRightOnlyForRequestsSentToThisServer) {
  TestServer srv;
  srv.mark_setup_done();
  const std::string port = std::to_string(srv.port());
  put_setting(srv, "public_url", "http://Lunch.Example.org:9000/");
  struct Case {
    std::vector<std::string> headers;
    bool admin;
  } cases[] = {
      {{"Host: 127.0.0.1:" + port}, true},
      {{"Host: localhost:" + port}, true},
      {{"Host: LOCALHOST"}, true},
      {{"Host: [::1]:" + port}, true},
      {{"Host: lunch.example.org"}, true},  // the public address, whatever port a proxy used
      {{}, true},                           // no Host: a program, not a page
      {{"Host: evil.example:" + port}, false},
      {{"Host: 127.0.0.1.evil.example:" + port}, false},
      {{"Host: localhost.evil.example"}, false},
      {{"Host: "}, false},
  };
  for (const Case& c : cases) {
    std::string shown = c.headers.empty() ? "(no Host)" : c.headers[0];
    auto me = by_hand(srv, "GET", "/api/me", "", c.headers);
    ASSERT_EQ(me.status, 200) << shown;
    EXPECT_EQ(me.json().get("is_admin")->as_bool(), c.admin) << shown;
    auto adm = by_hand(srv, "GET", "/api/admin", "", c.headers);
    EXPECT_EQ(adm.status, c.admin ? 200 : 403) << shown;
    if (!c.admin) {
      EXPECT_EQ(adm.error(), FOREIGN_HOST_MESSAGE);
    }
    auto del = by_hand(srv, "POST", "/api/admin/delgroup", "{\"group_id\": 1}", c.headers);
    EXPECT_EQ(del.status, c.admin ? 200 : 403) << shown;
  }

  // The PC's own host name and LAN addresses name it too.
  std::string name = machine_host_name();
  if (!name.empty()) {
    auto me = by_hand(srv, "GET", "/api/me", "", {"Host: " + name + ":" + port});
    EXPECT_TRUE(me.json().get("is_admin")->as_bool()) << name;
  }
  for (const std::string& ip : lan_ips()) {
    auto me = by_hand(srv, "GET", "/api/me", "", {"Host: " + ip + ":" + port});
    EXPECT_TRUE(me.json().get("is_admin")->as_bool()) << ip;
  }

  // The first setup, too, is the installing PC's only under a name of this server.
  {
    Db db = srv.db();
    db.exec("DELETE FROM settings WHERE k = 'setup_done'");
  }
  auto setup = by_hand(srv, "POST", "/api/setup", "{\"pin\": \"0000\"}",
                       {"Host: rebind.evil.example:" + port, "Origin: http://rebind.evil.example:" + port});
  EXPECT_EQ(setup.status, 403);
  EXPECT_EQ(setup.error(), "설치한 PC에서 초기 설정을 먼저 해주세요");
  EXPECT_EQ(setting(srv.db_path(), "setup_done"), "<absent>");
  setup = by_hand(srv, "POST", "/api/setup", "{}", {"Host: localhost:" + port});
  EXPECT_EQ(setup.status, 200) << setup.body;

  // A PIN session holds under any name.
  put_setting(srv, "pin_hash", hash_pin("2468"));
  Client lan(srv, "127.0.0.2");
  auto login = lan.post("/api/admin/login", JsonObject{{"pin", "2468"}});
  ASSERT_EQ(login.status, 200);
  std::string token;
  for (const auto& [header, value] : login.headers)
    if (header == "Set-Cookie" && value.starts_with("lw_adm=")) token = value.substr(7, 32);
  auto me = by_hand(srv, "GET", "/api/me", "", {"Host: evil.example", "Cookie: lw_adm=" + token});
  EXPECT_TRUE(me.json().get("is_admin")->as_bool());
}

TEST(AccessLogin, RepeatedMissesFromOneAddressMustWaitAndTheWaitIsKept) {
  TestServer srv;
  srv.mark_setup_done();
  put_setting(srv, "pin_hash", hash_pin("2468"));
  Client guesser(srv, "127.0.0.2"), colleague(srv, "127.0.0.3");

  // Guesses 1001 to 1004: four misses give the plain refusal, with no word of a wait yet.
  for (int i = 1; i <= 4; ++i) {
    auto r = guesser.post("/api/admin/login", JsonObject{{"pin", std::to_string(1000 + i)}});
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.error(), "PIN이 맞지 않습니다") << i;
  }
  // The fifth miss starts the wait; the error reply did not undo its record.
  auto r = guesser.post("/api/admin/login", JsonObject{{"pin", "1005"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "PIN을 여러 번 틀렸습니다. 30초 후에 다시 시도하세요");
  ASSERT_NE(r.header("Retry-After"), nullptr);
  // The header gives the same 30 seconds as the text of the error.
  EXPECT_EQ(*r.header("Retry-After"), "30");
  std::string record = throttle_row(srv, "pin:127.0.0.2");
  // The record begins with the count, so "5 " means five failures; the blank keeps a count such as
  // 50 from passing.
  EXPECT_EQ(record.substr(0, 2), "5 ") << record;

  // While it waits, even the right PIN is not looked at, and nothing grows.
  r = guesser.post("/api/admin/login", JsonObject{{"pin", "2468"}});
  EXPECT_EQ(r.status, 403);
  // Just the beginning is compared, since the time left depends on how long the test has been
  // running.
  EXPECT_EQ(r.error().rfind("PIN을 여러 번 틀렸습니다. ", 0), 0u) << r.error();
  EXPECT_EQ(throttle_row(srv, "pin:127.0.0.2"), record);
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 0);

  // Another address is not held up.
  EXPECT_EQ(colleague.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);

  // Once the wait is over (moved into the past here), the next miss doubles
  // it and the right PIN clears the record.
  put_throttle(srv, "pin:127.0.0.2", ThrottleRecord{5, 1, unix_now() - 60});
  r = guesser.post("/api/admin/login", JsonObject{{"pin", "0000"}});
  EXPECT_EQ(r.error(), "PIN을 여러 번 틀렸습니다. 1분 후에 다시 시도하세요");
  put_throttle(srv, "pin:127.0.0.2", ThrottleRecord{6, 1, unix_now() - 60});
  // Clearing the record means that the next miss from this address starts from nothing, not at the
  // seventh step.
  EXPECT_EQ(guesser.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  EXPECT_EQ(throttle_row(srv, "pin:127.0.0.2"), "<absent>");
  // One session for the colleague and one for the guesser. The right PIN sent during the wait made
  // none.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 2);
}

TEST(AccessSettings, MeReadsTheSettingsOnceAndShowsThemTogether) {
  TestServer srv;
  // Each planted value differs from what /api/me shows without a row, so no check below can pass
  // on a default.
  put_setting(srv, "title", "점심");
  put_setting(srv, "setup_done", "1");
  put_setting(srv, "open_create", "0");
  put_setting(srv, "public_url", "http://lunch.example");
  Client local(srv, "127.0.0.1");
  Json me = local.get("/api/me").json();
  EXPECT_EQ(me.get("title")->as_string(), "점심");
  EXPECT_TRUE(me.get("setup_done")->as_bool());
  EXPECT_TRUE(me.get("is_admin")->as_bool());
  EXPECT_FALSE(me.get("open_create")->as_bool());
  EXPECT_EQ(me.get("urls")->get("public")->as_string(), "http://lunch.example");
}

// A proxy on the installing PC relays everybody from 127.0.0.1: a loopback
// request that names a forwarded client has none of the installing PC's
// rights by address, but a PIN session still counts through it.
TEST(AccessProxy, ForwardedLoopbackRequestsGetNoAddressRight) {
  TestServer srv;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(srv.port());
  // Three ways of naming the forwarded client, and one of them again in small letters, since
  // header names do not depend on case. Any one of them is enough to lose the right by address.
  const std::vector<std::string> relayed[] = {
      {host, "X-Forwarded-For: 192.168.0.44"},
      {host, "X-Real-IP: 192.168.0.44"},
      {host, "Forwarded: for=192.168.0.44;proto=https"},
      {host, "x-forwarded-for: 192.168.0.44"},
  };
  for (const auto& h : relayed) {
    // The first setup is for the installing PC alone.
    expect_error(by_hand(srv, "POST", "/api/setup", "{\"pin\": \"2468\"}", h), 403,
                 "설치한 PC에서 초기 설정을 먼저 해주세요");
    Json me = by_hand(srv, "GET", "/api/me", "", h).json();
    EXPECT_FALSE(me.get("is_admin")->as_bool()) << h[1];
    EXPECT_FALSE(me.get("is_local")->as_bool()) << h[1];
    EXPECT_EQ(by_hand(srv, "GET", "/api/admin", "", h).status, 403) << h[1];
  }
  // The installing PC's own browser sends none of these.
  EXPECT_EQ(by_hand(srv, "POST", "/api/setup", "{\"pin\": \"2468\"}", {host}).status, 200);
  EXPECT_EQ(by_hand(srv, "GET", "/api/admin", "", {host}).status, 200);
  // From another address the headers change nothing.
  EXPECT_EQ(by_hand(srv, "GET", "/api/admin", "", {host, "X-Forwarded-For: 127.0.0.1"}, "127.0.0.2").status, 403);

  // Logged in with the PIN through the proxy, the session is the right.
  HttpResponse login = by_hand(srv, "POST", "/api/admin/login", "{\"pin\": \"2468\"}", relayed[0]);
  ASSERT_EQ(login.status, 200) << login.body;
  std::string cookie;
  // Finds the session cookie among all the headers by how its value begins, and cuts it at the
  // first semicolon, since a browser sends back the name and value without the attributes.
  for (const auto& [name, value] : login.headers)
    if (value.rfind("lw_adm=", 0) == 0) cookie = value.substr(0, value.find(';'));
  ASSERT_FALSE(cookie.empty());
  // The same forwarding header that was refused above, now with the cookie, so the session is the
  // one difference.
  std::vector<std::string> with_session = relayed[0];
  with_session.push_back("Cookie: " + cookie);
  EXPECT_EQ(by_hand(srv, "GET", "/api/admin", "", with_session).status, 200);
}

// Saving a PIN ends every session but the saver's; "모든 기기에서 로그아웃"
// ends them all. The addresses keep their right throughout.
TEST(AccessSessions, ANewPinEndsTheOtherSessionsAndLogoutAllEndsEvery) {
  TestServer srv;
  srv.mark_setup_done();
  put_setting(srv, "pin_hash", hash_pin("2468"));
  Client phone(srv, "127.0.0.2"), laptop(srv, "127.0.0.3"), stranger(srv, "127.0.0.4"), local(srv, "127.0.0.1");
  for (Client* c : {&phone, &laptop}) ASSERT_EQ(c->post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
  // Ending all sessions needs the administrator's right, or any visitor could log the
  // administrators out.
  EXPECT_EQ(stranger.post("/api/admin/logout_all", JsonObject{}).status, 403);

  // The phone changes the PIN: the laptop's old session is worthless now.
  ASSERT_EQ(phone.post("/api/admin/settings", JsonObject{{"pin", "97531864"}}).status, 200);
  EXPECT_TRUE(me_is_admin(phone));
  EXPECT_FALSE(me_is_admin(laptop));
  // The laptop knew the old PIN and tries to put it back. Its session must already be gone at this
  // point, or the change of PIN would not hold.
  EXPECT_EQ(laptop.post("/api/admin/settings", JsonObject{{"pin", "2468"}}).status, 403);
  EXPECT_EQ(setting(srv.db_path(), "pin_hash"), hash_pin("97531864"));
  // The row left is the phone's: the session that saved the PIN is spared.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 1);
  // A save without a PIN ends nobody's session.
  ASSERT_EQ(laptop.post("/api/admin/login", JsonObject{{"pin", "97531864"}}).status, 200);
  ASSERT_EQ(phone.post("/api/admin/settings", JsonObject{{"title", "점심"}}).status, 200);
  EXPECT_TRUE(me_is_admin(laptop));
  // The installing PC saving a PIN (it has no session) ends them all.
  ASSERT_EQ(local.post("/api/admin/settings", JsonObject{{"pin", "24682468"}}).status, 200);
  EXPECT_FALSE(me_is_admin(phone));
  EXPECT_FALSE(me_is_admin(laptop));

  ASSERT_EQ(phone.post("/api/admin/login", JsonObject{{"pin", "24682468"}}).status, 200);
  ASSERT_EQ(laptop.post("/api/admin/login", JsonObject{{"pin", "24682468"}}).status, 200);
  HttpResponse all = laptop.post("/api/admin/logout_all", JsonObject{});
  ASSERT_EQ(all.status, 200) << all.body;
  ASSERT_NE(all.header("Set-Cookie"), nullptr);
  EXPECT_EQ(all.header("Set-Cookie")->rfind("lw_adm=;", 0), 0u);
  // Unlike a new PIN, logging out everywhere spares nobody, not even the session that asked for
  // it.
  EXPECT_EQ(scalar(srv, "SELECT COUNT(*) FROM sessions"), 0);
  EXPECT_FALSE(me_is_admin(phone));
  EXPECT_TRUE(me_is_admin(local));
  // No sessions are left, and it still succeeds. The installing PC is let in by its address.
  EXPECT_EQ(local.post("/api/admin/logout_all", JsonObject{}).status, 200);
}

// Wrong PINs of all addresses together have a budget: once it is spent,
// every PIN check waits, the right PIN too, while the installing PC keeps
// its right by address. A spent budget is not spent further by waiting.
TEST(AccessLogin, TheBudgetOfAllAddressesStopsEveryCheck) {
  TestServer srv;
  srv.mark_setup_done();
  put_setting(srv, "pin_hash", hash_pin("2468"));
  int checked = 0;
  // Ends at the first reply that is not the plain refusal. The two bounds stop the loop if that
  // reply does not come, and the check after it then fails on the count.
  for (int i = 0; checked < PIN_BUDGET + 5 && i < 200; ++i) {
    // Four misses from each address stay below its own limit.
    Client guesser(srv, "127.0.1." + std::to_string(1 + i / 4));
    HttpResponse r = guesser.post("/api/admin/login", JsonObject{{"pin", std::to_string(1000 + i)}});
    EXPECT_EQ(r.status, 403);
    if (r.error() != "PIN이 맞지 않습니다") {
      EXPECT_EQ(r.error().rfind("PIN을 틀린 시도가 너무 많아 PIN 확인을 잠시 멈췄습니다. ", 0), 0u) << r.error();
      ASSERT_NE(r.header("Retry-After"), nullptr);
      break;
    }
    // Counts the misses that got the plain refusal. The miss that uses up the budget leaves the
    // loop before this line, which makes the total one less than PIN_BUDGET.
    ++checked;
  }
  EXPECT_EQ(checked, PIN_BUDGET - 1);  // the budget's last miss is answered with the wait
  // An address that has not guessed before, so any wait it meets comes from the shared budget and
  // not from a record of its own.
  Client admin_elsewhere(srv, "127.0.2.1"), local(srv, "127.0.0.1");
  HttpResponse r = admin_elsewhere.post("/api/admin/login", JsonObject{{"pin", "2468"}});
  EXPECT_EQ(r.status, 403);
  EXPECT_FALSE(me_is_admin(admin_elsewhere));
  EXPECT_TRUE(me_is_admin(local));
  Db db = srv.db();
  // The count stands exactly at the budget: the attempt refused during the wait was not added to
  // it.
  EXPECT_EQ(load_throttle(db, PIN_BUDGET_KEY)->failures, PIN_BUDGET);
  // Once its window is over, checks resume.
  save_throttle(db, PIN_BUDGET_KEY, ThrottleRecord{PIN_BUDGET, unix_now() - 1, unix_now() - 60}, unix_now());
  EXPECT_EQ(admin_elsewhere.post("/api/admin/login", JsonObject{{"pin", "2468"}}).status, 200);
}

}  // namespace
}  // namespace lw::test
