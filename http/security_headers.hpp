#pragma once
// The headers every reply ends with, so a browser neither guesses a type nor
// frames the page, and the page runs only its own scripts and styles.
#include <string>
#include <string_view>

namespace lw {

// The page's content policy: its own files only (images may also be data:
// URLs), no inline script or style, and no framing by any other page.
inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; frame-ancestors 'none'";

// Appends "X-Content-Type-Options: nosniff" and, for an HTML reply (a content
// type of text/html), "X-Frame-Options: DENY" and the content policy; each
// header line ends in CRLF.
void append_security_headers(std::string& out, std::string_view ctype);

}  // namespace lw
