#pragma once
// How many list imports are read at once. Reading a file, a pasted list or a
// list code may take a second and tens of megabytes; with no more than a
// couple at a time, a crowd of imports cannot take the server's memory or
// every processor, and the rest of the requests are served meanwhile.
#include <chrono>

namespace lw {

inline constexpr int IMPORTS_AT_ONCE = 2;
// How long an import waits for its turn before it is turned away.
inline constexpr std::chrono::milliseconds IMPORT_WAIT{5000};
inline constexpr const char* IMPORT_BUSY_MESSAGE = "다른 목록을 읽는 중입니다. 잠시 후 다시 시도하세요";

// Holds one of the IMPORTS_AT_ONCE turns for its lifetime. Waits up to
// `wait` for a turn; when none comes, taken() is false and the import
// is to be turned away with IMPORT_BUSY_MESSAGE.
class ImportTurn {
 public:
  explicit ImportTurn(std::chrono::milliseconds wait = IMPORT_WAIT);
  ~ImportTurn();
  ImportTurn(const ImportTurn&) = delete;
  ImportTurn& operator=(const ImportTurn&) = delete;
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

}  // namespace lw
