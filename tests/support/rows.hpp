#pragma once
// Rows written straight into a database, for tests that need a list, draws
// or a history that would take many requests (or many days) to make through
// the API. Each returns the new row's id where it has one.
#include <cstdint>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace lw::test {

void add_place(Db& db, int64_t group_id, const std::string& name, const std::string& kind = "meal",
               const std::string& category = "", bool active = true);
// A spin of that day, drawn at noon by by_uid.
int64_t add_spin(Db& db, int64_t group_id, const std::string& day, const std::string& name,
                 const std::string& status = "open", const std::string& kind = "meal",
                 const std::string& by_uid = "aaaaaaaaaaaaaaaa");
// A visit; without a spin id it is one of an older file's visits.
int64_t add_visit(Db& db, int64_t group_id, const std::string& day, const std::string& name,
                  const std::string& kind = "meal", std::optional<int64_t> spin_id = std::nullopt);

}  // namespace lw::test
