#pragma once
// One HTTP request as read off the socket.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

struct Request {
  std::string method;                                        // "GET", "POST", ...
  std::string target;                                        // the raw request target
  std::string version;                                       // "HTTP/1.0", "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;                                          // exactly Content-Length bytes (POST)
  std::string ip;                                            // peer address, dotted quad

  // The first header of that name, compared without regard to case; nullptr
  // when absent.
  const std::string* header(std::string_view name) const;
};

}  // namespace lw
