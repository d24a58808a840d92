#pragma once
// The draw actions of a group: spin, vote, confirm and rename.
#include "groups/frame.hpp"

namespace lw {

JsonObject act_spin(GroupCtx& g);
JsonObject act_vote(GroupCtx& g);
JsonObject act_confirm(GroupCtx& g);
JsonObject act_rename(GroupCtx& g);

}  // namespace lw
