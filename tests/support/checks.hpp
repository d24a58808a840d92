#pragma once
// Checks the HTTP and attack tests share: the members of a reply, the exact
// error reply, and one number or setting read from the database.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "store/db.hpp"
#include "tests/support/test_server.hpp"

namespace lw::test {

// The member names of a JSON object, in order (none for any other value).
std::vector<std::string> keys(const Json& obj);

// The reply is the error reply with that status and message, byte for byte.
void expect_error(const HttpResponse& r, int status, const std::string& message);

// The first column of the first row a query gives (a count, a sum), with the
// integers bound to its ? in order. A query that gives no row fails the test
// and reads as 0.
int64_t scalar(Db& db, const std::string& sql, std::initializer_list<int64_t> binds = {});
int64_t scalar(const TestServer& srv, const std::string& sql, std::initializer_list<int64_t> binds = {});

// A setting of the database file at db_path, def when it has none.
std::string setting(const std::string& db_path, const std::string& key, const std::string& def = "<absent>");

}  // namespace lw::test
