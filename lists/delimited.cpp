// The delimited-text reader: a small state machine over the bytes. Every
// character it treats specially is ASCII, so it can walk UTF-8 bytewise.
#include "lists/delimited.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "lists/read_error.hpp"

namespace lw {

std::string_view first_line(std::string_view text) {
  if (trim(text).empty()) return {};
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A CR LF pair needs no case of its own, since the cut falls before the CR.
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E)
      return text.substr(0, i);
    // The longer boundaries are compared as UTF-8 bytes: C2 85 is U+0085, and E2 80 A8 and E2 80
    // A9 are U+2028 and U+2029.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return text.substr(0, i);
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
      return text.substr(0, i);
  }
  return text;
}

// Text that begins with a line break leaves nothing to count, so the answer is a comma. Two tabs
// and two commas give a tab; one semicolon and one comma give a comma.
char choose_delimiter(std::string_view text) {
  std::string_view line = first_line(text);
  auto tabs = std::count(line.begin(), line.end(), '\t');
  auto commas = std::count(line.begin(), line.end(), ',');
  auto semis = std::count(line.begin(), line.end(), ';');
  if (tabs > 0 && tabs >= std::max(commas, semis)) return '\t';
  if (semis > commas) return ';';
  return ',';
}

namespace {

enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted, EatCrLf };

// Feeds the text byte by byte through step(), which collects characters in field_, finished fields
// in row_ and finished records in rows_; finish() then closes what the last byte left open. One
// object serves one run, because run() moves the rows out and the state is not reset.
class Reader {
 public:
  Reader(std::string_view text, char delim) : text_(text), delim_(delim) {}

  std::vector<std::vector<std::string>> run() {
    for (pos_ = 0; pos_ < text_.size(); ++pos_) step(text_[pos_]);
    finish();
    return std::move(rows_);
  }

 private:
  void add(char c) {
    // Count characters, not bytes: continuation bytes belong to the
    // character before them.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++field_chars_ > FIELD_LIMIT)
      throw ReadError("칸 하나가 " + std::to_string(FIELD_LIMIT) + "자를 넘습니다 (" + std::to_string(line_) +
                      "번째 줄)");
    field_ += c;
  }
  void save_field() {
    // Counts over the whole text, not per row, and includes empty fields.
    if (++fields_ > DELIMITED_MAX_FIELDS)
      throw ReadError("칸이 너무 많습니다 (최대 " + std::to_string(DELIMITED_MAX_FIELDS) + "칸)");
    row_.push_back(std::move(field_));
    field_.clear();
    field_chars_ = 0;
  }
  // Returning to StartRecord is what keeps a final LF from adding an empty row: finish() then
  // finds nothing open.
  void end_record() {
    if (rows_.size() >= IMPORT_MAX_ROWS) throw too_many_rows();
    rows_.push_back(std::move(row_));
    row_.clear();
    state_ = State::StartRecord;
  }
  // The end of a field at a line end: LF ends the record now, CR waits for LF.
  void field_at_line_end(char c) {
    save_field();
    if (c == '\n') {
      end_record();
      ++line_;
    } else {
      state_ = State::EatCrLf;
    }
  }

  void step(char c) {
    switch (state_) {
      case State::StartRecord:
        if (c == '\n') {
          end_record();
          ++line_;
          return;
        }
        // No field is saved here, so an empty line ending in CR LF gives a row without cells, as a
        // lone LF does.
        if (c == '\r') {
          state_ = State::EatCrLf;
          return;
        }
        state_ = State::StartField;
        [[fallthrough]];
      case State::StartField:
        // After a delimiter a line end still saves a field: "a," and LF give two cells, the second
        // empty.
        if (c == '\n' || c == '\r') {
          field_at_line_end(c);
        } else if (c == '"') {
          state_ = State::InQuoted;
        } else if (c == delim_) {
          save_field();
        } else {
          add(c);
          state_ = State::InField;
        }
        return;
      // A quote in here is plain text, since only one at the start of a field opens quoting.
      case State::InField:
        if (c == '\n' || c == '\r') {
          field_at_line_end(c);
        } else if (c == delim_) {
          save_field();
          state_ = State::StartField;
        } else {
          add(c);
        }
        return;
      case State::InQuoted:
        if (c == '"') {
          state_ = State::QuoteInQuoted;
        } else {
          if (c == '\n') ++line_;
          add(c);
        }
        return;
      case State::QuoteInQuoted:
        // A doubled quote stands for one: "a""b" is read as a"b.
        if (c == '"') {
          add(c);
          state_ = State::InQuoted;
        } else if (c == delim_) {
          save_field();
          state_ = State::StartField;
        } else if (c == '\n' || c == '\r') {
          field_at_line_end(c);
        } else {
          // Text after the closing quote joins the field as it is.
          add(c);
          state_ = State::InField;
        }
        return;
      case State::EatCrLf:
        if (c == '\n') {
          end_record();
          // Further CRs are passed over, so CR CR LF ends one record.
          ++line_;
        } else if (c != '\r') {
          throw ReadError("따옴표 밖에서 줄 가운데에 CR 문자가 있습니다 (" + std::to_string(line_) + "번째 줄)");
        }
        return;
    }
  }

  void finish() {
    switch (state_) {
      case State::StartRecord: return;
      case State::EatCrLf: end_record(); return;
      default:  // a last record without its line end, or an unclosed quote
        save_field();
        end_record();
    }
  }

  std::string_view text_;
  char delim_;
  size_t pos_ = 0;
  size_t line_ = 1;
  State state_ = State::StartRecord;
  std::string field_;
  size_t field_chars_ = 0;
  std::vector<std::string> row_;
  std::vector<std::vector<std::string>> rows_;
  size_t fields_ = 0;
};

}  // namespace

std::vector<std::vector<std::string>> read_delimited(std::string_view text, char delim) {
  return Reader(text, delim).run();
}

}  // namespace lw
