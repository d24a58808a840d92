/*
 * Searches the raw header text for the prefix, without splitting it into cookies, and takes the
 * run of hex digits behind it.
 */
#include "http/cookie.hpp"

namespace lw {

namespace {
bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
}  // namespace

std::optional<std::string> find_hex_cookie(std::string_view cookie, std::string_view prefix, size_t min_len,
                                           size_t max_len) {
  for (size_t at = cookie.find(prefix); at != std::string_view::npos; at = cookie.find(prefix, at + 1)) {
    size_t start = at + prefix.size(), end = start;
    while (end < cookie.size() && end - start < max_len && lower_hex(cookie[end])) ++end;
    // A longer run is cut, not refused: with max_len 32, 40 digits give the first 32.
    if (end - start >= min_len) return std::string(cookie.substr(start, end - start));
  }
  return std::nullopt;
}

}  // namespace lw
