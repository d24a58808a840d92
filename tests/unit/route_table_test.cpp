// The route table's rows against what the request reader and the dispatcher
// make of them, so that a row added with a column that does not fit its
// kind fails here rather than in a visitor's request.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/routes.hpp"
#include "http/limits.hpp"

namespace lw {
namespace {

using K = Handler::Kind;

bool in_frame(const Route& r) { return r.handler.kind == K::Action || r.handler.kind == K::Staged; }

TEST(RouteTable, EachRowsColumnsFitItsHandler) {
  std::set<std::pair<Method, std::string_view>> seen;
  for (const Route& r : routes()) {
    SCOPED_TRACE(std::string(r.pattern));
    EXPECT_TRUE(seen.emplace(r.method, r.pattern).second) << "a second row of one pattern is never reached";
    if (r.method == Method::Get) {
      EXPECT_EQ(r.body, Body::None);
      EXPECT_EQ(r.bound, 0u);
    } else {
      EXPECT_NE(r.body, Body::None);
      EXPECT_GE(r.bound, JSON_BODY_MAX);
      EXPECT_LE(r.bound, BODY_BUDGET);
      // A body the budget is leased for is refused from the head by its
      // gate; an open row would let anybody hold a share of it.
      if (r.bound > JSON_BODY_MAX) {
        EXPECT_NE(r.gate, Gate::Open);
      }
    }
    // The frame's gates need the path's group, and only the frame checks them.
    const bool group_gate = r.gate == Gate::Member || r.gate == Gate::Editor;
    EXPECT_EQ(group_gate, in_frame(r));
    if (in_frame(r)) {
      EXPECT_EQ(r.method, Method::Post);
      EXPECT_EQ(r.tx, RouteTx::Write);
      EXPECT_TRUE(r.pattern.starts_with("/api/g/<id>/"));
    }
    // The restore right is asked from the head; only a large body has one.
    if (r.gate == Gate::Restorer) {
      EXPECT_GT(r.bound, JSON_BODY_MAX);
    }
    // A handler that opens no transaction of the row's gets none.
    const bool own = r.handler.kind != K::Endpoint && !in_frame(r);
    EXPECT_EQ(own, r.tx == RouteTx::Own);
    if (r.handler.kind == K::File || r.handler.kind == K::Asset || r.handler.kind == K::Template) {
      EXPECT_EQ(r.method, Method::Get);
    } else {
      EXPECT_EQ(r.marks & CACHED, 0u);
    }
    if (r.body == Body::Raw) {
      EXPECT_GT(r.bound, JSON_BODY_MAX);
    }
  }
}

TEST(RouteTable, ANamedRowWinsOverTheOneThatTakesAnyName) {
  struct Case {
    Method method;
    const char* path;
    const char* pattern;  // nullptr: no row
    std::vector<std::string> params;
  } cases[] = {
      {Method::Post, "/api/g/12/add", "/api/g/<id>/add", {"12"}},
      {Method::Post, "/api/g/12/upload", "/api/g/<id>/upload", {"12"}},
      {Method::Post, "/api/g/12/no_such", "/api/g/<id>/<action>", {"12", "no_such"}},
      {Method::Post, "/api/g/x/add", nullptr, {}},
      {Method::Post, "/api/g/12/add/more", nullptr, {}},
      {Method::Get, "/api/g/12/add", nullptr, {}},
      {Method::Get, "/api/g/12/state", "/api/g/<id>/state", {"12"}},
      {Method::Get, "/ABC234", "/<code>", {"ABC234"}},
      {Method::Post, "/api/admin/restore", "/api/admin/restore", {}},
      {Method::Get, "/api/admin/restore", nullptr, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> params = {"left over"};
    const Route* r = find_route(c.method, c.path, params);
    if (!c.pattern) {
      EXPECT_EQ(r, nullptr) << c.path;
      EXPECT_TRUE(params.empty()) << c.path;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.path;
    EXPECT_EQ(r->pattern, c.pattern) << c.path;
    EXPECT_EQ(params, c.params) << c.path;
  }
}

TEST(RouteTable, GuardedAreTheAdministrationAndTheDownloads) {
  struct Case {
    const char* path;
    bool guarded;
  } cases[] = {
      {"/api/admin", true},
      {"/api/admin/stats", true},
      {"/api/admin/restore", true},
      {"/api/admin/nothing", true},
      {"/api/administrator", false},
      {"/api/g/3/list.csv", true},
      {"/api/g/3/history.xlsx", true},
      {"/api/g/3/export", false},
      {"/api/g/3/state", false},
      {"/api/me", false},
      {"/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(guarded_route(c.path), c.guarded) << c.path;
}

}  // namespace
}  // namespace lw
