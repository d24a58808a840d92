/*
 * Cuts a raw request target down to the path that routes are matched against, setting the query
 * aside on the way.
 */
#include "http/path.hpp"

#include <cctype>

namespace lw {

namespace {
// "http://host" or "https://host" at the start, any case.
size_t authority_end(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
  if (i == 0 || s.substr(i, 3) != "://") return 0;
  std::string scheme;
  for (size_t k = 0; k < i; ++k) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
  if (scheme != "http" && scheme != "https") return 0;
  size_t slash = s.find('/', i + 3);
  return slash == std::string_view::npos ? s.size() : slash;
}
}  // namespace

Target split_target(std::string_view t) {
  Target out;
  // The fragment goes first, so a "?" inside it starts no query: "/a#b?c" has an empty one.
  size_t hash = t.find('#');
  if (hash != std::string_view::npos) t = t.substr(0, hash);
  size_t q = t.find('?');
  if (q != std::string_view::npos) {
    out.query = std::string(t.substr(q + 1));
    t = t.substr(0, q);
  }
  if (size_t a = authority_end(t)) t = t.substr(a);
  while (t.size() >= 2 && t[0] == '/' && t[1] == '/') t.remove_prefix(1);
  size_t last_slash = t.rfind('/');
  // Searching from the last slash keeps earlier parameters: "/a;x/b;y" becomes "/a;x/b".
  size_t semi = t.find(';', last_slash == std::string_view::npos ? 0 : last_slash);
  if (semi != std::string_view::npos) t = t.substr(0, semi);
  out.path = std::string(t);
  return out;
}

}  // namespace lw
