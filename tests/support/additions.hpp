#pragma once
// The members that attendance, closed days, the group's draw rules and the
// fairness figures add to the replies of the state and the group
// statistics, taken out again, so that a test of the replies as they were
// before those additions can compare them unchanged. Each addition is taken
// out only where it stands last, after every member of the original reply,
// in the order it is written; anywhere else it stays and the comparison fails.
#include "base/json.hpp"

namespace lw::test {

// A state reply (or a part of one: its group, spin summary or list entry),
// or a group statistics reply, without the additions.
Json without_additions(const Json& reply);

}  // namespace lw::test
