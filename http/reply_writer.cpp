// Replies as bytes: the status line, the fixed headers in their order, the
// body, and the HTTP layer's own error page (see reply_writer.hpp).
#include "http/reply_writer.hpp"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "base/os.hpp"
#include "http/security_headers.hpp"

namespace lw {

// The names come from fixed English tables, so the locale cannot change them. tm_mon counts from 0
// and tm_year from 1900: 0 and 70 give "Jan" and 1970.
std::string http_date(std::time_t t) {
  static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm g = os::utc_time(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[g.tm_wday], g.tm_mday, MONTHS[g.tm_mon],
                g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
  return buf;
}

// A status without a case here is still sent, with "Unknown" as its phrase, so a newly used status
// needs its own line.
const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

namespace {
// The size check leaves out the literal's closing NUL and keeps the loop inside want. The cast
// matters because std::tolower is undefined for negative char values.
bool is_cache_control(const std::string& name) {
  static const char want[] = "cache-control";
  if (name.size() != sizeof want - 1) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != want[i]) return false;
  return true;
}

// Begins both kinds of reply and leaves the head open: the caller appends its own headers and then
// the blank line.
void status_line(std::string& out, int status) {
  out += "HTTP/1.0 ";
  out += std::to_string(status);
  out += ' ';
  out += reason_phrase(status);
  out += "\r\nServer: ";
  out += SERVER_NAME;
  out += "\r\nDate: ";
  out += http_date(std::time(nullptr));
  out += "\r\n";
}
}  // namespace

std::string reply_head(const Reply& r, const std::string& new_uid) {
  std::string out;
  out.reserve(256);
  status_line(out, r.status);
  out += "Content-Type: " + r.ctype + "\r\n";
  // A file reply has an empty body string, so its length has to come from the size recorded in the
  // file object.
  const int64_t length = r.file ? r.file->size : static_cast<int64_t>(r.body.size());
  out += "Content-Length: " + std::to_string(length) + "\r\n";
  // Points at the first Cache-Control among the extra headers, which is then written in the fixed
  // position in place of no-store.
  const std::pair<std::string, std::string>* own_cache = nullptr;
  for (const auto& h : r.extra)
    if (is_cache_control(h.first)) {
      own_cache = &h;
      break;
    }
  if (own_cache)
    out += own_cache->first + ": " + own_cache->second + "\r\n";
  else
    out += "Cache-Control: no-store\r\n";
  // Max-Age is 3650 days of 86400 seconds.
  if (!new_uid.empty()) out += "Set-Cookie: lw_uid=" + new_uid + "; Path=/; Max-Age=315360000; SameSite=Lax\r\n";
  // Comparing addresses skips just the header already written above; a second Cache-Control in
  // extra would still go out here.
  for (const auto& h : r.extra)
    if (&h != own_cache) out += h.first + ": " + h.second + "\r\n";
  append_security_headers(out, r.ctype);
  out += "\r\n";
  return out;
}

std::string error_page(int status, const std::string& explain, bool head_only) {
  // The page is built before the head because Content-Length needs its size. With head_only the
  // head still states that size, although the page itself is left out.
  std::string body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     std::to_string(status) + " " + reason_phrase(status) + "</title></head>\n<body><h1>" +
                     std::to_string(status) + " " + reason_phrase(status) + "</h1>\n<p>" + explain +
                     "</p></body></html>\n";
  std::string out;
  status_line(out, status);
  out += "Connection: close\r\n";
  out += "Content-Type: text/html; charset=utf-8\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  append_security_headers(out, "text/html");
  out += "\r\n";
  if (!head_only) out += body;
  return out;
}

}  // namespace lw
