/*
 * Writes and reads back the text record of a running launcher (port, pid, token), and derives a
 * fixed-length key from a data folder's path. The writer and the parser must keep the same field
 * order.
 */
#include "host/instance.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/hash.hpp"
#include "host/instance_parts.hpp"
#include "host/platform.hpp"

namespace lw {
namespace {

bool is_token(const std::string& t) {
  if (t.size() != 2 * LAUNCHER_TOKEN_BYTES) return false;
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<RunningLauncher> parse_launcher_record(const std::string& text) {
  RunningLauncher r;
  char token[2 * LAUNCHER_TOKEN_BYTES + 2] = {0};
  // The width in %33s must stay below the size of the token array, to leave room for the
  // terminator. The spare character lets an overlong token fail is_token instead of being cut to
  // fit.
  if (std::sscanf(text.c_str(), "%d %ld %33s", &r.port, &r.pid, token) != 3) return std::nullopt;
  r.token = token;
  if (r.port < 1 || r.port > 65535 || r.pid <= 0 || !is_token(r.token)) return std::nullopt;
  return r;
}

std::string launcher_record_text(int port, const std::string& token) {
  return std::to_string(port) + " " + std::to_string(current_pid()) + " " + token + "\n";
}

std::string data_folder_key(const std::string& data_dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(utf8_path(data_dir), ec);
  if (ec) p = utf8_path(data_dir);
  std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
  if (!ec) p = canonical;
  p = p.lexically_normal();
  std::filesystem::path::string_type text = p.native();
  // "/data/" and "/data" thus give one key; the size check keeps a bare "/" from becoming empty.
  while (text.size() > 1 && (text.back() == '/' || text.back() == std::filesystem::path::preferred_separator))
    text.pop_back();
  fold_key_case(text);
  return sha256_hex(path_utf8(std::filesystem::path(text))).substr(0, 32);
}

}  // namespace lw
