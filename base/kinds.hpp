#pragma once
// The two kinds of place, the pseudo-place and the display name.
#include <array>
#include <string_view>

namespace lw {

inline constexpr std::string_view APP_NAME = "라들휠";
inline constexpr std::string_view NEW_NAME = "안 가본 데 가기";

struct Kind {
  std::string_view code, label;
};
// In this order: meal first.
inline constexpr std::array<Kind, 2> KINDS{{{"meal", "식사"}, {"dessert", "디저트·커피"}}};

inline bool is_kind(std::string_view code) { return code == "meal" || code == "dessert"; }

}  // namespace lw
