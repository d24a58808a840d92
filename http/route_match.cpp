/*
 * Walks the pattern and the path side by side with two cursors: literal characters must be equal,
 * and a placeholder takes as many characters as it may without ever giving one back. A mismatch
 * leaves the loop early, and only two exhausted cursors make a match.
 */
#include "http/route_match.hpp"

#include "http/asset_name.hpp"

namespace lw {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word(char c) { return is_alnum(c) || c == '_'; }
}  // namespace

bool match_route(std::string_view pattern, std::string_view path, std::vector<std::string>& params) {
  size_t p = 0, s = 0;
  size_t first_param = params.size();
  while (p < pattern.size()) {
    if (pattern[p] == '<') {
      size_t close = pattern.find('>', p);
      std::string_view name = pattern.substr(p + 1, close - p - 1);
      size_t start = s;
      if (name == "asset") {
        s = path.size();
        if (asset_type(path.substr(start)).empty()) break;
      } else if (name == "code") {
        while (s < path.size() && s - start < 6 && is_alnum(path[s])) ++s;
        if (s - start != 6) break;
      } else {
        bool (*ok)(char) = name == "id" ? is_digit : is_word;
        while (s < path.size() && ok(path[s])) ++s;
        // p still stands on the '<' here, so the test after the loop fails.
        if (s == start) break;
      }
      params.emplace_back(path.substr(start, s - start));
      p = close + 1;
    } else {
      if (s >= path.size() || path[s] != pattern[p]) break;
      ++p;
      ++s;
    }
  }
  if (p == pattern.size() && s == path.size()) return true;
  // Drops what earlier placeholders appended but keeps the caller's own entries, so the same
  // vector can serve another pattern.
  params.resize(first_param);
  return false;
}

}  // namespace lw
