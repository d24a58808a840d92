#pragma once
// Whether a request's Accept-Encoding lets the reply be sent gzip-compressed.
#include <string_view>

namespace lw {

// True when the header names gzip (or x-gzip), or "*" without naming gzip,
// with a quality above zero: "gzip", "deflate, gzip;q=0.5", "*". False for
// an absent or empty header, "identity", "gzip;q=0" and "*, gzip;q=0".
// Codings and parameter names are compared without regard to case.
bool accepts_gzip(std::string_view accept_encoding);

}  // namespace lw
