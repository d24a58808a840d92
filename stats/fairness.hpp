#pragma once
// How evenly the draw treats a group's places.
#include <cstdint>

#include "base/json.hpp"
#include "store/db.hpp"

namespace lw {

// One object per place: name, kind, drawn (its spins), confirmed (those of
// its spins that were confirmed) and disliked (the dislikes on its spins).
// The places are the group's listed entries (NEW_NAME left out while it
// was never drawn) and every name ever drawn, counted by the name they
// were drawn under; ordered by drawn, then confirmed, highest first, then
// by name in byte order and meal before dessert. Only reads.
JsonArray place_fairness(Db& db, int64_t group_id);

}  // namespace lw
