#pragma once
// The group's own actions: its settings and leaving it.
#include "groups/frame.hpp"

namespace lw {

// Saves the whole settings form at once (only the group's manager may).
JsonObject act_settings(GroupCtx& g);
// The visitor leaves the group.
JsonObject act_leave(GroupCtx& g);

}  // namespace lw
