#include "http/request_reader.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <vector>

#include "http/limits.hpp"

namespace lw {

namespace {

std::vector<std::string> split_blanks(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "HTTP/x.y": 0 when well-formed below 2.0, 400 when malformed, 505 from 2.0 on.
int check_version(const std::string& v) {
  if (v.rfind("HTTP/", 0) != 0) return 400;
  std::string num = v.substr(5);
  size_t dot = num.find('.');
  if (dot == std::string::npos || num.find('.', dot + 1) != std::string::npos) return 400;
  std::string major = num.substr(0, dot), minor = num.substr(dot + 1);
  if (!all_digits(major) || !all_digits(minor) || major.size() > 9 || minor.size() > 9) return 400;
  return std::stol(major) >= 2 ? 505 : 0;
}

std::string strip(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

}  // namespace

bool RequestReader::fill(Clock::time_point deadline) {
  assert(pos_ <= buf_.size());
  if (eof_) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) {
    // Past the deadline: what has already arrived is taken in one short
    // read (a connection that waited its turn in a queue may have sent its
    // whole head meanwhile); the client is not waited for any more.
    if (last_look_) {
      eof_ = failed_ = true;
      return false;
    }
    last_look_ = limited_ = true;
    in_.limit_wait(std::chrono::milliseconds(1));
  } else if (left < std::chrono::seconds(IDLE_SECONDS - 1)) {
    // The stream's idle limit would carry this read past the deadline by
    // more than a second. Nearer than that, no extra system call is spent.
    limited_ = true;
    in_.limit_wait(left);
  }
  if (pos_ > 0 && pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
  char tmp[16384];
  long n = in_.recv(tmp, sizeof tmp);
  if (n <= 0) {
    eof_ = true;
    failed_ = n < 0;
    return false;
  }
  buf_.append(tmp, static_cast<size_t>(n));
  return true;
}

bool RequestReader::read_line(std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  for (;;) {
    size_t nl = buf_.find('\n', pos_);
    size_t end = nl == std::string::npos ? buf_.size() : nl;
    if (end - pos_ > MAX_LINE) {
      too_long = true;
      line.assign(buf_, pos_, MAX_LINE);
      return true;
    }
    if (nl != std::string::npos) {
      line.assign(buf_, pos_, nl - pos_);
      pos_ = nl + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (!fill(head_deadline_)) {
      if (!failed_ && pos_ < buf_.size()) {  // a last line without its line end
        line.assign(buf_, pos_, buf_.size() - pos_);
        pos_ = buf_.size();
        return true;
      }
      return false;
    }
  }
}

HeadResult RequestReader::read_head() {
  HeadResult r;
  std::string line;
  bool too_long = false;
  if (!read_line(line, too_long)) return r;  // Close
  if (too_long) {
    r.kind = HeadResult::Kind::Error;
    r.status = 414;
    r.explain = "The request line is too long.";
    return r;
  }
  std::vector<std::string> words = split_blanks(line);
  if (words.empty()) return r;  // an empty line: nothing to answer
  if (words.size() >= 3) {
    int v = check_version(words.back());
    if (v) {
      r.kind = HeadResult::Kind::Error;
      r.status = v;
      r.explain = v == 505 ? "Invalid HTTP version." : "Bad request version.";
      return r;
    }
  }
  if (words.size() != 3) {
    r.kind = HeadResult::Kind::Error;
    r.status = 400;
    r.explain = "Bad request syntax.";
    return r;
  }
  r.req.method = words[0];
  r.req.target = words[1];
  r.req.version = words[2];

  auto line_too_long = [&r] {
    r.kind = HeadResult::Kind::Error;
    r.status = 431;
    r.explain = "A header line is too long.";
    return r;
  };
  // Header fields and their continuation lines together: a folded field
  // counts each of its lines, so folding cannot get round the field bound.
  size_t header_lines = 0;
  for (;;) {
    if (!read_line(line, too_long)) return HeadResult{};  // the head never ended
    if (too_long) return line_too_long();
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && !r.req.headers.empty()) {
      // A folded continuation line: the field it continues stays one line
      // of at most MAX_LINE bytes.
      std::string& value = r.req.headers.back().second;
      std::string more = strip(line);
      if (value.size() + 1 + more.size() > MAX_LINE) return line_too_long();
      value += ' ';
      value += more;
    } else {
      size_t colon = line.find(':');
      if (colon == std::string::npos || colon == 0) continue;  // not a header field
      r.req.headers.emplace_back(strip(line.substr(0, colon)), strip(line.substr(colon + 1)));
    }
    if (++header_lines >= MAX_HEADERS) {
      r.kind = HeadResult::Kind::Error;
      r.status = 431;
      r.explain = "Too many headers.";
      return r;
    }
  }
  in_body_ = true;
  r.kind = HeadResult::Kind::Ok;
  return r;
}

bool RequestReader::read_body(size_t n, std::string& out) {
  assert(in_body_);  // the head has been read up to its blank line
  if (limited_ && body_deadline_ > Clock::now()) {
    // The head's deadline shortened the waits; the body has its own.
    last_look_ = limited_ = false;
    in_.limit_wait(std::chrono::seconds(IDLE_SECONDS));
  }
  out.clear();
  out.reserve(n);  // the caller has held n to the route's bound
  while (out.size() < n) {
    if (pos_ < buf_.size()) {
      size_t take = std::min(n - out.size(), buf_.size() - pos_);
      out.append(buf_, pos_, take);
      pos_ += take;
      continue;
    }
    // A peer that ends its stream early sends a shorter body; one that falls
    // silent or runs out of time gets no reply.
    if (!fill(body_deadline_)) return !failed_;
  }
  return true;
}

}  // namespace lw
