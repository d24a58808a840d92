#include "tests/support/additions.hpp"

#include <initializer_list>
#include <string_view>

namespace lw::test {

namespace {

// Removes the members named in tail when the object ends with exactly them.
void drop_tail(JsonObject& obj, std::initializer_list<std::string_view> tail) {
  if (obj.size() < tail.size()) return;
  size_t at = obj.size() - tail.size();
  for (std::string_view key : tail)
    if (obj[at++].first != key) return;
  obj.resize(obj.size() - tail.size());
}

}  // namespace

Json without_additions(const Json& reply) {
  if (!reply.is_object()) return reply;
  Json out = reply;
  JsonObject& obj = out.as_object();
  drop_tail(obj, {"attend"});
  drop_tail(obj, {"fair"});
  drop_tail(obj, {"recent_days", "lunch_at", "confirm_min_likes"});  // the group object
  drop_tail(obj, {"likes", "dislikes"});                             // a spin summary
  drop_tail(obj, {"closed"});                                        // a list entry
  for (auto& [key, value] : obj) {
    if ((key == "group" || key == "spin") && value.is_object()) value = without_additions(value);
    if (key == "rests" && value.is_array())
      for (Json& r : value.as_array()) r = without_additions(r);
  }
  return out;
}

}  // namespace lw::test
