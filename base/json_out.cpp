/*
 * Appends JSON to the caller's text as the calls arrive, keeping only the depth, one bit per open
 * container and an after-key flag. Keys, values and opening brackets first pass through item(),
 * which decides on the comma. Callers must pair each open with a close of the same kind.
 */
#include "base/json_out.hpp"

#include <charconv>
#include <stdexcept>

namespace lw {

void JsonOut::item() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ > 0) {
    const uint32_t bit = 1u << (depth_ - 1);
    if (filled_ & bit) out_ += ", ";
    filled_ |= bit;
  }
}

JsonOut& JsonOut::open(char c) {
  // filled_ has 32 bits, one per level.
  if (depth_ >= 32) throw std::logic_error("JSON nested too deep");
  item();
  out_ += c;
  ++depth_;
  // An earlier sibling may have left this bit set: without clearing it, [[1], [2]] would come out
  // as [[1], [, 2]].
  filled_ &= ~(1u << (depth_ - 1));
  return *this;
}

JsonOut& JsonOut::close(char c) {
  if (depth_ == 0) throw std::logic_error("JSON container closed twice");
  --depth_;
  out_ += c;
  return *this;
}

JsonOut& JsonOut::key(std::string_view k) {
  item();
  out_ += '"';
  out_ += k;
  out_ += "\": ";
  after_key_ = true;
  return *this;
}

JsonOut& JsonOut::text(std::string_view s) {
  item();
  write_json_string(out_, s);
  return *this;
}

JsonOut& JsonOut::number(int64_t n) {
  item();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
  return *this;
}

JsonOut& JsonOut::boolean(bool b) {
  item();
  out_ += b ? "true" : "false";
  return *this;
}

JsonOut& JsonOut::null() {
  item();
  out_ += "null";
  return *this;
}

JsonOut& JsonOut::value(const Json& v) {
  item();
  out_ += to_json(v);
  return *this;
}

}  // namespace lw
