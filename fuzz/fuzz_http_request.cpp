// The HTTP request reader on arbitrary bytes, delivered in small pieces as a
// slow client would send them: it must answer, close or hand on a request,
// and a request it hands on must keep within the line and header bounds.
#include <algorithm>
#include <cstdint>
#include <string>

#include "http/limits.hpp"
#include "http/request_reader.hpp"

namespace {

class Pieces : public lw::ByteStream {
 public:
  Pieces(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  long recv(char* buf, size_t n) override {
    if (pos_ >= size_) return 0;
    // The first byte chooses the piece size, so both whole and split reads occur.
    size_t piece = 1 + (size_ ? data_[0] % 97 : 0);
    size_t take = std::min<size_t>({n, piece, size_ - pos_});
    std::copy(data_ + pos_, data_ + pos_ + take, buf);
    pos_ += take;
    return static_cast<long>(take);
  }
  bool send_all(std::string_view) override { return true; }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Pieces in(data, size);
  lw::RequestReader reader(in, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  lw::HeadResult head = reader.read_head();
  if (head.kind == lw::HeadResult::Kind::Ok) {
    if (head.req.headers.size() >= lw::MAX_HEADERS) __builtin_trap();
    for (const auto& [name, value] : head.req.headers)
      if (name.size() + value.size() > 2 * lw::MAX_LINE) __builtin_trap();
    std::string body;
    reader.read_body(size, body);
  }
  return 0;
}
