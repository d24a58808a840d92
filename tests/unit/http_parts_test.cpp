// The plain pieces of the HTTP layer: targets, queries, cookies, route patterns.
#include <gtest/gtest.h>

#include "http/asset_name.hpp"
#include "http/cookie.hpp"
#include "http/path.hpp"
#include "http/query.hpp"
#include "http/reply.hpp"
#include "http/reply_writer.hpp"
#include "http/route_match.hpp"
#include "http/security_headers.hpp"
#include "tests/support/reply_bytes.hpp"

using namespace lw;
using lw::test::reply_bytes;

// Each row gives a raw request target and the path and query it must split into. The fragment is
// cut before the query is looked for, so "/api/me#frag?no" has an empty query although a '?'
// follows. A run of slashes at the front shrinks to one, while "//" further in stays, and an
// absolute URL loses its scheme and host.
TEST(Target, SplitsPathFromQueryFragmentAndParameters) {
  struct Case {
    const char* target;
    const char* path;
    const char* query;
  } cases[] = {
      {"/api/me", "/api/me", ""},
      {"/api/me?x=1&y=2", "/api/me", "x=1&y=2"},
      {"/api/me#frag?no", "/api/me", ""},
      {"/api/me?a=1#frag", "/api/me", "a=1"},
      {"/api/me;jsessionid=1", "/api/me", ""},
      {"/api/g/5;x/state", "/api/g/5;x/state", ""},  // only the last segment's parameters go
      {"//api/me", "/api/me", ""},
      {"///api//me", "/api//me", ""},
      {"http://example.com/api/me?a=b", "/api/me", "a=b"},
      {"/%61pi/me", "/%61pi/me", ""},  // never percent-decoded
  };
  for (const Case& c : cases) {
    Target t = split_target(c.target);
    EXPECT_EQ(t.path, c.path) << c.target;
    EXPECT_EQ(t.query, c.query) << c.target;
  }
}

// One string carries every rule, so a change to the parser shows up beside the others. "kind"
// comes twice and keeps "dessert". '+' means a space in names as well as in values, which is why
// "a+b=c+d" is found under "a b".
TEST(QueryString, FirstValueWinsAndEmptyValuesDrop) {
  Query q("kind=dessert&kind=meal&category=&a+b=c+d&x=%ED%95%9C%EC%8B%9D&bad=%ff%zz&noeq&=v");
  EXPECT_EQ(q.get("kind"), "dessert");
  EXPECT_FALSE(q.has("category"));
  // An empty value counts as absent, so the caller's default is returned instead of "".
  EXPECT_EQ(q.get("category", "dflt"), "dflt");
  EXPECT_EQ(q.get("a b"), "c d");
  EXPECT_EQ(q.get("x"), "한식");
  // %ff decodes to a byte that is not UTF-8 and is replaced, while %zz is no hex escape and stays
  // as three plain characters.
  EXPECT_EQ(q.get("bad"), "\xEF\xBF\xBD%zz");  // invalid UTF-8 becomes U+FFFD
  EXPECT_FALSE(q.has("noeq"));
  EXPECT_EQ(q.get(""), "v");
}

// A place with too few digits does not end the search: "lw_uid=short" is passed over and the later
// sixteen digits are taken. Upper-case digits do not count as hex here.
TEST(VisitorCookie, FirstPlaceWithEnoughLowerHexDigits) {
  struct Case {
    const char* header;
    const char* id;  // "" = none
  } cases[] = {
      {"lw_uid=0123456789abcdef", "0123456789abcdef"},
      {"a=b; lw_uid=0123456789abcdef; c=d", "0123456789abcdef"},
      {"lw_uid=ABCDEF0123456789", ""},
      {"lw_uid=0123456789abcde", ""},  // 15 digits
      {"lw_uid=0123456789abcdef0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"},
      {"lw_uid=short; lw_uid=fedcba9876543210", "fedcba9876543210"},
      {"xlw_uid=0123456789abcdef", "0123456789abcdef"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // 16 is the fewest digits accepted and 32 the most kept, so the row with 40 digits yields its
    // first 32 instead of failing.
    auto id = find_hex_cookie(c.header, "lw_uid=", 16, 32);
    EXPECT_EQ(id.value_or(""), c.id) << c.header;
  }
}

// The rows fix what each placeholder accepts: exactly six letters or digits for <code>, one or
// more digits for <id>, and letters, digits and '_' but no '-' for <action>. <asset> also takes
// '-' and '.', but no placeholder here spans a '/'.
TEST(RoutePattern, Placeholders) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
    std::vector<std::string> params;
  } cases[] = {
      {"/<code>", "/abc123", true, {"abc123"}},
      {"/<code>", "/abc12", false, {}},
      {"/<code>", "/abc1234", false, {}},
      {"/j/<code>", "/j/ABC123", true, {"ABC123"}},
      {"/j/<code>", "/j/abc1234", false, {}},
      {"/<code>", "/abc-12", false, {}},
      {"/api/g/<id>/state", "/api/g/42/state", true, {"42"}},
      {"/api/g/<id>/state", "/api/g//state", false, {}},
      {"/api/g/<id>/state", "/api/g/4a/state", false, {}},
      {"/api/g/<id>/<action>", "/api/g/7/spin_2", true, {"7", "spin_2"}},
      {"/api/g/<id>/<action>", "/api/g/7/spin-2", false, {}},
      {"/api/g/<id>/<action>", "/api/g/7/", false, {}},
      {"/app/<asset>", "/app/group-draw.js", true, {"group-draw.js"}},
      {"/app/<asset>", "/app/style.css", true, {"style.css"}},
      {"/app/<asset>", "/app/sub/x.js", false, {}},
      {"/app/<asset>", "/app/", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> params;
    EXPECT_EQ(match_route(c.pattern, c.path, params), c.match) << c.pattern << " " << c.path;
    // A failed match must leave the list empty, even when an earlier placeholder fitted:
    // "/api/g/7/spin-2" fits <id> with 7, then fails on <action>, and 7 must not remain.
    EXPECT_EQ(params, c.params) << c.pattern << " " << c.path;
  }
}

// A Cache-Control given in extra replaces the default and takes the default's position, ahead of
// Set-Cookie, instead of being written a second time among the extra headers.
TEST(ReplyBytes, HeaderOrderAndOwnCacheControl) {
  Reply r = ok_reply({{"n", 1}});
  r.extra = {{"X-One", "1"}, {"Cache-Control", "public, max-age=86400"}};
  std::string bytes = reply_bytes(r, "0123456789abcdef");
  std::vector<std::string> names;
  // Starts just past the status line, which has no colon and would otherwise be read as a header
  // name.
  size_t pos = bytes.find("\r\n") + 2;
  // At the start of a line, a bare CRLF is the blank line that ends the headers, so the loop never
  // reads into the body.
  while (bytes.compare(pos, 2, "\r\n") != 0) {
    size_t e = bytes.find("\r\n", pos);
    names.push_back(bytes.substr(pos, bytes.find(':', pos) - pos));
    pos = e + 2;
  }
  EXPECT_EQ(bytes.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_EQ(names, (std::vector<std::string>{"Server", "Date", "Content-Type", "Content-Length", "Cache-Control",
                                             "Set-Cookie", "X-One", "X-Content-Type-Options"}));
  EXPECT_NE(bytes.find("Cache-Control: public, max-age=86400\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("no-store"), std::string::npos);
  // A visitor id that is not empty produces this cookie; its Max-Age is 3650 days of 86400
  // seconds.
  EXPECT_NE(bytes.find("Set-Cookie: lw_uid=0123456789abcdef; Path=/; Max-Age=315360000; SameSite=Lax\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.find("\r\n\r\n") + 4), "{\"ok\": true, \"n\": 1}");
  // The body checked above is 20 bytes long, spaces after ':' and ',' included, so a change in
  // JSON spacing changes this number too.
  EXPECT_NE(bytes.find("Content-Length: 20\r\n"), std::string::npos);
}

// Letters, digits, '-' and '_', then one extension of the list: nothing else
// names a file, so no name leaves the folder.
TEST(AssetName, TypesByExtensionAndRefusesEverythingElse) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"main.js", "text/javascript; charset=utf-8"},
      {"group-list_2.js", "text/javascript; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"A-Z_09.css", "text/css; charset=utf-8"},
      {"", ""},
      {".js", ""},
      {"main", ""},
      {"main.", ""},
      {"main.mjs", ""},
      {"main.JS", ""},
      {"main.js.gz", ""},
      {"a.b.js", ""},
      {"..js", ""},
      {"../x.js", ""},
      {"x/y.js", ""},
      {"x\\y.js", ""},
      {"%2e%2e.js", ""},
      {"x y.js", ""},
      {"x.js ", ""},
      {"김밥.js", ""},
      {"index.html", ""},
  };
  // An empty type is the refusal. The dot is allowed just once, before the extension, which
  // refuses "a.b.js" and "main.js.gz", and the extension is matched with its case, which refuses
  // "main.JS".
  for (const Case& c : cases) EXPECT_EQ(asset_type(c.name), c.type) << c.name;
}

// Every reply says nosniff; an HTML reply also forbids framing and carries the content policy.
TEST(ReplyBytes, SecurityHeadersComeLast) {
  Reply page;
  page.ctype = "text/html; charset=utf-8";
  page.body = "<!doctype html>";
  std::string bytes = reply_bytes(page, "");
  // The + 2 keeps the CRLF of the last header and leaves out the blank line.
  std::string head = bytes.substr(0, bytes.find("\r\n\r\n") + 2);
  // Comparing everything from Cache-Control to the end of the head also proves that an empty
  // visitor id writes no Set-Cookie, since it would stand between these lines.
  EXPECT_EQ(head.substr(head.find("Cache-Control")),
            "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
            "Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
            "frame-ancestors 'none'\r\n");
  // The last two types only resemble HTML: "text/htmlx" would pass a bare prefix test, and
  // "application/xhtml" a search for "html".
  for (const char* type : {"application/json; charset=utf-8", "text/plain; charset=utf-8",
                           "text/javascript; charset=utf-8", "image/png", "text/htmlx", "application/xhtml"}) {
    Reply r;
    r.ctype = type;
    std::string b = reply_bytes(r, "");
    // The doubled CRLF shows that nosniff is the last header of such a reply.
    EXPECT_NE(b.find("\r\nX-Content-Type-Options: nosniff\r\n\r\n"), std::string::npos) << type;
    EXPECT_EQ(b.find("X-Frame-Options"), std::string::npos) << type;
    EXPECT_EQ(b.find("Content-Security-Policy"), std::string::npos) << type;
  }
  // The media type is compared without regard to case and ends at the ';', with or without a space
  // before it.
  for (const char* type : {"text/html", "TEXT/HTML;charset=utf-8", "text/html ; charset=utf-8"}) {
    Reply r;
    r.ctype = type;
    EXPECT_NE(reply_bytes(r, "").find("X-Frame-Options: DENY\r\n"), std::string::npos) << type;
  }
  // error_page returns the finished bytes, not a Reply, so its headers have to be checked
  // separately from those of reply_bytes.
  std::string err = error_page(501, "no");
  EXPECT_NE(err.find("Content-Length: "), std::string::npos);
  EXPECT_NE(err.find("X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nContent-Security-Policy: "),
            std::string::npos);
  EXPECT_NE(err.find(std::string(CONTENT_SECURITY_POLICY) + "\r\n\r\n<!DOCTYPE html>"), std::string::npos);
}

TEST(ReplyBytes, HttpDate) {
  EXPECT_EQ(http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  // 1735603200 is 20088 whole days after the epoch, the 366th day of a leap year, so a wrong leap
  // rule would shift the date.
  EXPECT_EQ(http_date(1735603200), "Tue, 31 Dec 2024 00:00:00 GMT");
}
