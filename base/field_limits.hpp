#pragma once
// The longest each stored text may be, in characters (code points). Texts are
// trimmed and then cut to these lengths wherever they come in: typed, imported
// from a file or a list code, or given when a draw is renamed.
#include <cstddef>

namespace lw {

inline constexpr size_t PLACE_NAME_MAX = 30;
inline constexpr size_t CATEGORY_MAX = 20;
inline constexpr size_t MEMO_MAX = 60;
inline constexpr size_t GROUP_NAME_MAX = 30;
inline constexpr size_t NICK_MAX = 20;
inline constexpr size_t TITLE_MAX = 40;
inline constexpr size_t PUBLIC_URL_MAX = 200;

}  // namespace lw
