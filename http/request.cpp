/*
 * Looks headers up by name in arrival order, ignoring case.
 */
#include "http/request.hpp"

#include <cctype>

namespace lw {

namespace {
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

// The pointer leads into headers and is good only while that vector stays unchanged.
const std::string* Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequal(k, name)) return &v;
  return nullptr;
}

}  // namespace lw
