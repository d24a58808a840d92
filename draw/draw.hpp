#pragma once
// The daily draw: spins, votes, confirmation, renaming, and the snapshot.
#include "groups/frame.hpp"

namespace lw {

JsonObject act_spin(GroupCtx& g);
JsonObject act_vote(GroupCtx& g);
JsonObject act_confirm(GroupCtx& g);
JsonObject act_rename(GroupCtx& g);
Reply api_state(Ctx& c, Db& db);  // GET /api/g/<id>/state, params[0] = id

}  // namespace lw
