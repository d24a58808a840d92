#pragma once
// A connected or listening socket as the system names it.
#include <cstdint>
#include <type_traits>

#include "base/os.hpp"

namespace lw {

// A file descriptor on POSIX, a SOCKET on Windows.
using SocketHandle = std::conditional_t<os::windows, std::uintptr_t, int>;

// -1 on POSIX, INVALID_SOCKET on Windows.
inline constexpr SocketHandle NO_SOCKET = ~SocketHandle{0};

}  // namespace lw
