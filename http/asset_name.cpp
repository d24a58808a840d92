/*
 * Cuts a name at its first dot, checks the stem character by character and looks the whole rest up
 * in a fixed table.
 */
#include "http/asset_name.hpp"

namespace lw {

namespace {
bool stem_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

struct Extension {
  std::string_view ext;
  std::string_view ctype;
};
constexpr Extension EXTENSIONS[] = {
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
};
}  // namespace

std::string_view asset_type(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return {};
  for (size_t i = 0; i < dot; ++i)
    if (!stem_char(name[i])) return {};
  // For "app.min.js" the rest is ".min.js", which equals no entry, so the name is refused.
  for (const Extension& e : EXTENSIONS)
    if (name.substr(dot) == e.ext) return e.ctype;
  return {};
}

}  // namespace lw
