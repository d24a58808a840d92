/*
 * Turns what the reader delivers into one of the Incoming outcomes, with Close standing until
 * another kind is set. A POST passes its length check, the route's bound, the route's refusal and
 * the shared budget, in that order, before its body is read. Each refusal sets drain, since the
 * client may still be sending.
 */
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
  // Each byte is its own code point, so bytes from 0x80 up become two bytes and the result is
  // valid UTF-8.
  std::string out;
  for (unsigned char c : s) append_utf8(out, c);
  return out;
}

// "64 KB", "4 MB".
std::string size_text(size_t bytes) {
  // A bound that is no whole number of megabytes is shown in kilobytes, rounded down: 65536 gives
  // "64 KB".
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes >> 10) + " KB";
}

}  // namespace

Incoming read_request(RequestReader& reader, uint32_t peer, const HeadRules& rules) {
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
  // This must come before the unsigned comparison below, where -1 would turn into a huge value and
  // be answered with 413.
  if (length < 0) {
    in.kind = Incoming::Kind::Refused;
    in.refusal = error_reply("요청 본문의 길이(Content-Length)가 올바르지 않습니다", 400);
    in.drain = true;
    return in;
  }
  size_t limit = rules.body_bound(req);
  if (static_cast<uint64_t>(length) > limit) {
    in.kind = Incoming::Kind::Refused;
    in.refusal = error_reply("요청 본문이 너무 큽니다 (최대 " + size_text(limit) + ")", 413);
    in.drain = true;
    return in;
  }
  if (std::optional<Reply> refused = rules.refuse(req)) {
    in.kind = Incoming::Kind::Refused;
    in.refusal = std::move(*refused);
    in.drain = true;
    return in;
  }
  // A body of exactly JSON_BODY_MAX bytes still takes no lease.
  if (static_cast<size_t>(length) > JSON_BODY_MAX) {
    // The lease moves into the result, so the bytes stay counted for as long as the caller keeps
    // it.
    in.body_lease = BodyLease(static_cast<size_t>(length), peer);
    if (!in.body_lease.ok()) {
      in.kind = Incoming::Kind::Refused;
      in.refusal = error_reply("지금은 큰 요청을 받을 수 없습니다. 잠시 후 다시 시도하세요", 503);
      in.refusal.extra.emplace_back("Retry-After", "5");  // held bodies are read or cut within a minute
      in.drain = true;
      return in;
    }
  }
  // The kind is still Close here, and a lease already taken is given back when the result is
  // destroyed.
  if (!reader.read_body(static_cast<size_t>(length), in.req.body)) return in;  // silent client
  in.kind = Incoming::Kind::Request;
  in.drain = req.header("Transfer-Encoding") != nullptr;  // a chunked body counts as empty
  return in;
}

}  // namespace lw
