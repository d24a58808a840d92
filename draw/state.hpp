#pragma once
// The group state snapshot: everything the web client draws for one kind.
#include <array>
#include <string_view>

#include "http/ctx.hpp"
#include "http/reply.hpp"
#include "store/db.hpp"

namespace lw {

Reply api_state(Ctx& c, Db& db);  // GET /api/g/<id>/state, params[0] = id

// The suggested categories sent with every snapshot, in this order.
inline constexpr std::array<std::string_view, 13> PRESET_CATS{"한식",   "중식",       "일식", "양식", "분식",
                                                              "아시안", "패스트푸드", "치킨", "고기", "해산물",
                                                              "카페",   "베이커리",   "기타"};

}  // namespace lw
