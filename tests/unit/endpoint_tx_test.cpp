// Which answers of an endpoint keep what its request wrote: a success and a
// kept error commit; an error reply thrown, returned unmarked, or any other
// exception rolls back.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "host/app.hpp"
#include "http/api_error.hpp"
#include "store/settings.hpp"
#include "tests/support/temp_db.hpp"

using namespace lw;

TEST(EndpointTransaction, OnlySuccessesAndKeptErrorsKeepTheirWrites) {
  struct Case {
    const char* what;
    // The lambdas that do nothing but throw spell out -> Reply; their deduced return type would be
    // void, which does not convert to this signature.
    std::function<Reply()> answer;
    bool kept;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"success", [] { return ok_reply(); }, true, 200, "{\"ok\": true}"},
      {"kept error", [] { return kept_error_reply("PIN이 맞지 않습니다", 403); }, true, 403,
       "{\"ok\": false, \"error\": \"PIN이 맞지 않습니다\"}"},
      {"error reply returned unmarked", [] { return error_reply("안 됩니다", 400); }, false, 400,
       "{\"ok\": false, \"error\": \"안 됩니다\"}"},
      {"ApiError thrown",
       []() -> Reply {
         throw ApiError{404, "없는 그룹입니다"};
       },
       false, 404, "{\"ok\": false, \"error\": \"없는 그룹입니다\"}"},
      {"other exception", []() -> Reply { throw std::runtime_error("boom"); }, false, 500,
       "{\"ok\": false, \"error\": \"서버 오류: boom\"}"},
  };
  for (const Case& c : cases) {
    // Each case gets its own database, so a "probe" left by a committed case cannot be read back
    // as a later one's.
    test::TempDb t;
    Reply r = run_endpoint(t.path(), BUSY_GIVE_UP, TxKind::Write, [&](Db& db) {
      // The write comes before the answer, so there is something to keep or to roll back by the
      // time the answer returns or throws.
      put_set(db, "probe", "written");
      return c.answer();
    });
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, c.body) << c.what;
    // Read after run_endpoint has returned, when the outcome is settled; a setting that was rolled
    // back reads as "".
    EXPECT_EQ(get_set(t.db(), "probe"), c.kept ? "written" : "") << c.what;
  }
}
