/*
 * Turns an exception that has nowhere else to go into one bounded stderr line, rethrowing it to
 * get its text and flattening line breaks.
 */
#include "host/threads.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "store/storage_error.hpp"

namespace lw {

void report_failure(const char* where, const std::exception_ptr& failure) noexcept {
  std::string text = "알 수 없는 오류";
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    try {
      text = console_problem(e);
    } catch (...) {
      text = "오류 내용을 적지 못했습니다";
    }
  } catch (...) {
  }
  const char* what = text.c_str();
  // One line, whatever the text holds, cut at a letter's boundary.
  char line[601];
  size_t n = 0;
  for (; what[n] && n < sizeof line - 1; ++n) line[n] = (what[n] == '\n' || what[n] == '\r') ? ' ' : what[n];
  // Steps back over UTF-8 continuation bytes: a three-byte letter starting at index 599 is dropped
  // whole, leaving n at 599.
  if (what[n])
    while (n > 0 && (static_cast<unsigned char>(what[n]) & 0xC0) == 0x80) --n;
  line[n] = 0;
  std::fprintf(stderr, "라들휠: %s: %s\n", where, line);
}

}  // namespace lw
