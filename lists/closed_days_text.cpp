/*
 * Turns a set of weekdays into cell text and back. Reading cuts the cell into trimmed pieces, and
 * each piece adds its days to one bit set, so order and repeats do not matter; the first piece
 * that is not understood rejects the whole cell.
 */
#include "lists/closed_days_text.hpp"

#include <vector>

#include "base/text.hpp"

namespace lw {

namespace {

// The day a one-letter name stands for, 0 for none.
int letter_day(std::string_view letter) {
  for (int d = 1; d <= 7; ++d)
    if (weekday_letter(d) == letter) return d;
  return 0;
}

// The cell cut at the separators, each piece trimmed, empty pieces left out.
std::vector<std::string> pieces(std::string_view cell) {
  static constexpr std::string_view SEPARATORS[] = {",",      "/",      ";",      " ",      "\t",
                                                    "\u00b7", "\u3001", "\uff0c", "\u3000", "\u00a0"};
  std::vector<std::string> out;
  std::string piece;
  auto flush = [&] {
    std::string t = trim(piece);
    if (!t.empty()) out.push_back(std::move(t));
    piece.clear();
  };
  for (size_t at = 0; at < cell.size();) {
    size_t sep = 0;
    // Comparing at each byte is sound for the multi-byte separators, since in valid UTF-8 one
    // character never matches starting inside another.
    for (std::string_view s : SEPARATORS)
      if (cell.substr(at, s.size()) == s) sep = s.size();
    if (sep != 0) {
      flush();
      at += sep;
    } else {
      piece += cell[at++];
    }
  }
  flush();
  return out;
}

}  // namespace

std::string closed_days_text(WeekdaySet days) {
  std::string out;
  for (int d : weekday_list(days)) {
    if (!out.empty()) out += ", ";
    out += weekday_letter(d);
  }
  return out;
}

std::optional<WeekdaySet> read_closed_days(std::string_view cell) {
  constexpr std::string_view DAY_SUFFIX = "요일";
  constexpr size_t LETTER = 3;  // every day letter is three bytes of UTF-8
  WeekdaySet set = 0;
  for (std::string p : pieces(cell)) {
    if (p.size() == 1 && p[0] >= '1' && p[0] <= '7') {
      set |= weekday_bit(p[0] - '0');
      continue;
    }
    // "월요일" is 9 bytes and ends in the 6-byte suffix, so it shrinks to "월"; "월수금" is 9 bytes too
    // but keeps all three letters.
    if (p.size() == LETTER + DAY_SUFFIX.size() && p.substr(LETTER) == DAY_SUFFIX) p.resize(LETTER);
    if (p.empty() || p.size() % LETTER != 0) return std::nullopt;
    for (size_t at = 0; at < p.size(); at += LETTER) {
      int d = letter_day(std::string_view(p).substr(at, LETTER));
      if (d == 0) return std::nullopt;
      set |= weekday_bit(d);
    }
  }
  return set;
}

}  // namespace lw
