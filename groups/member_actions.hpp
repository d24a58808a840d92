#pragma once
// Member actions of the group frame: nick, remove_member, hand_over. The
// last two name their member by its key (groups/member_key.hpp) in the
// body's "member" and need the manager right.
#include <string>
#include <string_view>

#include "groups/frame.hpp"

namespace lw {

// True when a member of the group other than except_uid has that nick.
bool nick_taken(Db& db, int64_t group_id, std::string_view nick, std::string_view except_uid);
// The refusal of a nick another member holds.
std::string nick_taken_message(std::string_view nick);

JsonObject act_nick(GroupCtx& g);           // {"nick": ...}: 1 to 20 characters after trimming, not another's
JsonObject act_remove_member(GroupCtx& g);  // {"member": key}
JsonObject act_hand_over(GroupCtx& g);      // {"member": key}

}  // namespace lw
