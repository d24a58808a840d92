#include "http/read_request.hpp"

#include <cstdint>
#include <optional>

#include "base/ints.hpp"
#include "base/text.hpp"
#include "http/limits.hpp"
#include "http/reply_writer.hpp"

namespace lw {

namespace {

// Header bytes are taken as Latin-1, as the HTTP layer reads them.
std::string latin1_to_utf8(std::string_view s) {
  std::string out;
  for (unsigned char c : s) append_utf8(out, c);
  return out;
}

}  // namespace

Incoming read_request(RequestReader& reader) {
  Incoming in;
  HeadResult head = reader.read_head();
  if (head.kind == HeadResult::Kind::Close) return in;
  if (head.kind == HeadResult::Kind::Error) {
    in.kind = Incoming::Kind::Page;
    in.page = error_page(head.status, head.explain);
    in.drain = true;
    return in;
  }
  in.req = std::move(head.req);
  const Request& req = in.req;
  if (req.method != "GET" && req.method != "POST") {
    in.kind = Incoming::Kind::Page;
    in.page = error_page(501, "Unsupported method.", req.method == "HEAD");
    in.drain = true;
    return in;
  }
  if (req.method == "GET") {
    in.kind = Incoming::Kind::Request;
    in.drain = req.header("Content-Length") || req.header("Transfer-Encoding");  // never read
    return in;
  }

  int64_t length = 0;
  if (const std::string* h = req.header("Content-Length"); h && !h->empty()) {
    std::optional<int64_t> n = parse_int_text(latin1_to_utf8(*h));
    if (!n) return in;  // not an integer: close without a reply
    length = *n;
  }
  if (length < 0) {
    in.kind = Incoming::Kind::Refused;
    in.refusal = error_reply("요청 본문의 길이(Content-Length)가 올바르지 않습니다", 400);
    in.drain = true;
    return in;
  }
  if (static_cast<uint64_t>(length) > MAX_BODY) {
    in.kind = Incoming::Kind::Refused;
    in.refusal = error_reply("요청 본문이 너무 큽니다 (최대 " + std::to_string(MAX_BODY / (1024 * 1024)) + "MB)", 413);
    in.drain = true;
    return in;
  }
  if (!reader.read_body(static_cast<size_t>(length), in.req.body)) return in;  // silent client
  in.kind = Incoming::Kind::Request;
  in.drain = req.header("Transfer-Encoding") != nullptr;  // a chunked body counts as empty
  return in;
}

}  // namespace lw
