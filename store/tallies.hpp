#pragma once
// Running counts of draws and confirmations, kept beside the rows they count
// so that the administrator's statistics need not step over every draw and
// visit of the file's history on each request:
//   tally_days    per day text: spins, confirms (visits with a spin reference)
//   tally_groups  per group: spins, confirms, last_d (the latest day of a spin)
//   tally_names   per place name, over all groups and both kinds: confirms
//   tally_mark    one row: how many spins and visits rows the counts are of
// Every writer of spins and visits updates them in its own transaction, with
// the calls below. A program that does not know them (an older build on the
// same file) leaves them behind; tallies_fresh() notices that from the row
// counts, and settle_tallies() at start-up counts everything again when the
// counts no longer match the rows.
#include <cstdint>
#include <string>

#include "store/db.hpp"

namespace lw {

// The four tables, created when missing (part of the migration).
void create_tally_tables(Db& db);

// A spin of the group drawn on day d was inserted.
void tally_spin(Db& db, int64_t group_id, const std::string& d);

// A visit of the group with a spin reference was inserted: a confirmation of
// name on day d.
void tally_confirm(Db& db, int64_t group_id, const std::string& name, const std::string& d);

// A confirmation's place name changed from `from` to `to` (a renamed visit).
void tally_rename(Db& db, const std::string& from, const std::string& to);

// The group's spins and visits are about to go (its deletion): takes what they
// added out of the counts. Call before the rows are deleted.
void untally_group(Db& db, int64_t group_id);

// The group's spins and visits were just inserted again (a group brought back
// from a copy): adds them to the counts.
void tally_group(Db& db, int64_t group_id);

// Whether the counts are those of the rows: the marked row counts equal the
// tables' and no counted group is gone. Only reads; cheap (the row counts come
// from the tables' pages, not their rows).
bool tallies_fresh(Db& db);

// Counts everything again from the rows when the tallies differ from what the
// rows give (or are not there yet); writes nothing when they agree, so a
// file that cannot be written still opens. Returns whether it rewrote them.
bool settle_tallies(Db& db);

}  // namespace lw
