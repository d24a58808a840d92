#pragma once
// Who is coming to lunch today.
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

// Action attend (member), body {"going": true|false}: records the visitor's
// answer for today. Answering again with the same answer keeps its place
// in the order; a changed answer moves to the end.
JsonObject act_attend(GroupCtx& g);

// The state's attend member: {"going": nicks of today's yes answers in the
// order given, "mine": whether the visitor said yes, "out": nicks of today's
// no answers in the same order, "answered": whether the visitor answered at
// all}. Only current members are named.
Json attendance_info(Db& db, int64_t group_id, std::string_view today, std::string_view uid);

}  // namespace lw
