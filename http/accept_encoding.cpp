/*
 * Decides from the text of an Accept-Encoding header whether a reply may be gzip-compressed.
 * accepts_gzip splits the text at commas, then each item at semicolons, and quality_above_zero
 * judges a q parameter. An empty header, or one naming neither gzip nor the wildcard, means no.
 */
#include "http/accept_encoding.hpp"

#include <optional>

#include "base/text.hpp"

namespace lw {
namespace {

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A quality value "0" to "1" with up to three decimals; anything else reads
// as refused, so a malformed q never turns compression on.
bool quality_above_zero(std::string_view q) {
  if (q.empty() || (q[0] != '0' && q[0] != '1')) return false;
  if (q.size() > 1 && (q[1] != '.' || q.size() > 5)) return false;
  bool nonzero = q[0] == '1';
  // Starts behind the digit and the point: "0.000" stays false, "0.001" turns true.
  for (size_t i = 2; i < q.size(); ++i) {
    if (q[i] < '0' || q[i] > '9') return false;
    if (q[i] != '0') nonzero = true;
  }
  return nonzero;
}

}  // namespace

bool accepts_gzip(std::string_view header) {
  std::optional<bool> gzip, any;
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // Without this case npos + 1 would wrap to 0 and the loop would never end.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);

    size_t semi = item.find(';');
    std::string coding = ascii_lower(std::string(strip(item.substr(0, semi))));
    bool allowed = true;
    while (semi != std::string_view::npos) {
      item = item.substr(semi + 1);
      semi = item.find(';');
      std::string_view param = strip(item.substr(0, semi));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
        allowed = quality_above_zero(strip(param.substr(2)));
    }
    if (coding == "gzip" || coding == "x-gzip") {
      // The first mention counts; later duplicates are ignored.
      if (!gzip) gzip = allowed;
    } else if (coding == "*") {
      if (!any) any = allowed;
    }
  }
  // A named gzip beats the wildcard in either order: "*, gzip;q=0" gives false.
  if (gzip) return *gzip;
  return any.value_or(false);
}

}  // namespace lw
