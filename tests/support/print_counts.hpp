/*
 * Writes the counts as one line of text; GoogleTest finds PrintTo by argument-dependent lookup in
 * namespace lw.
 */
#pragma once
// How a test failure shows the administrator's counts.
#include <ostream>

#include "stats/admin_counts.hpp"

namespace lw {

inline void PrintTo(const AdminCounts& c, std::ostream* os) {
  *os << "spins " << c.spins << ", confirms " << c.confirms << ", days";
  for (const auto& [d, n] : c.spins_by_day) *os << " " << d << "=" << n;
  *os << ", groups";
  // A group with 5 spins and 2 confirms prints as name=5/2.
  for (const GroupCounts& g : c.groups) *os << " " << g.name << "=" << g.spins << "/" << g.confirms;
  *os << ", top";
  for (const auto& [name, n] : c.top) *os << " " << name << "=" << n;
}

}  // namespace lw
