#pragma once
// Reads one HTTP/1.x request head (request line and headers) off a stream,
// and the body once the caller has decided how long it is.
#include <chrono>
#include <string>

#include "http/request.hpp"
#include "http/stream.hpp"

namespace lw {

struct HeadResult {
  enum class Kind {
    Ok,        // req holds method, target, version and headers
    Close,     // nothing usable arrived (empty line, end of stream, silence): no reply
    Error,     // answer with error_page(status, explain) and close
  };
  Kind kind = Kind::Close;
  Request req;
  int status = 0;
  std::string explain;
};

class RequestReader {
 public:
  RequestReader(ByteStream& in, std::chrono::steady_clock::time_point deadline) : in_(in), deadline_(deadline) {}
  HeadResult read_head();
  // Exactly n bytes of body (fewer when the peer ends the stream early).
  // False when the peer falls silent or the request's time runs out.
  bool read_body(size_t n, std::string& out);

 private:
  // One line without its CR LF; false at end of stream or failure. too_long
  // is set (and the line cut) when it exceeds MAX_LINE.
  bool read_line(std::string& line, bool& too_long);
  bool fill();

  ByteStream& in_;
  std::chrono::steady_clock::time_point deadline_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
  bool failed_ = false;  // silence, time out or a broken connection
};

}  // namespace lw
