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
    Ok,     // req holds method, target, version and headers
    Close,  // nothing usable arrived (empty line, end of stream, silence): no reply
    Error,  // answer with error_page(status, explain) and close
  };
  Kind kind = Kind::Close;
  Request req;
  int status = 0;
  std::string explain;
};

class RequestReader {
 public:
  using Clock = std::chrono::steady_clock;
  // The head must be complete by head_deadline, the body by body_deadline.
  // Once a deadline has passed, only what has already arrived is still read.
  RequestReader(ByteStream& in, Clock::time_point head_deadline, Clock::time_point body_deadline)
      : in_(in), head_deadline_(head_deadline), body_deadline_(body_deadline) {}
  RequestReader(ByteStream& in, Clock::time_point deadline) : RequestReader(in, deadline, deadline) {}
  HeadResult read_head();
  // Exactly n bytes of body (fewer when the peer ends the stream early).
  // False when the peer falls silent or the request's time runs out.
  bool read_body(size_t n, std::string& out);

 private:
  // One line without its CR LF; false at end of stream or failure. too_long
  // is set (and the line cut) when it exceeds MAX_LINE.
  bool read_line(std::string& line, bool& too_long);
  bool fill(Clock::time_point deadline);

  ByteStream& in_;
  Clock::time_point head_deadline_, body_deadline_;
  bool in_body_ = false;
  bool last_look_ = false;  // a deadline has passed: one more read of what is there
  bool limited_ = false;    // the stream's waits were shortened for a deadline
  std::string buf_;
  size_t pos_ = 0;  // buf_[pos_..] is read but not yet consumed; never past the end
  bool eof_ = false;
  bool failed_ = false;  // silence, time out or a broken connection
};

}  // namespace lw
