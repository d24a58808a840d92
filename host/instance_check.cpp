/*
 * Both ends of a challenge over loopback HTTP. A later start sends a fresh random nonce to the
 * recorded port, the server there hashes it with its own token, and the start recomputes the hash
 * from the lock record and compares. proven_launcher repeats this, rereading the record before
 * each attempt. Both ends share instance_proof, so changing its input makes launchers of differing
 * builds reject each other.
 */
#include "host/instance_check.hpp"

#include <algorithm>
#include <thread>

#include "access/admin.hpp"
#include "access/admin_ips.hpp"
#include "base/hash.hpp"
#include "base/json.hpp"
#include "base/random.hpp"
#include "host/platform.hpp"
#include "host/socket_stream.hpp"
#include "host/sockets.hpp"

namespace lw {

namespace {

constexpr size_t NONCE_BYTES = 16;
// Checked before each read, so the answer can pass it by one buffer: 8191 bytes plus 2048 gives
// 10239.
constexpr size_t ANSWER_MAX = 8192;

bool is_nonce(const std::string& s) {
  return s.size() == 2 * NONCE_BYTES &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The body of a 200 answer to GET target on 127.0.0.1:port; empty on any failure.
std::string loopback_get(int port, const std::string& target, std::chrono::milliseconds wait) {
  SocketHandle s = connect_loopback(port);
  if (s == NO_SOCKET) return {};
  // Whole seconds, at least one: 500 ms gives 1, 4900 ms gives 4.
  const int seconds = static_cast<int>(std::max<long long>(1, wait.count() / 1000));
  SocketStream stream(s, seconds);
  const auto until = std::chrono::steady_clock::now() + wait;
  std::string answer;
  if (stream.send_all("GET " + target + " HTTP/1.0\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n")) {
    char buf[2048];
    while (answer.size() < ANSWER_MAX && std::chrono::steady_clock::now() < until) {
      long got = stream.recv(buf, sizeof buf);
      if (got <= 0) break;
      answer.append(buf, static_cast<size_t>(got));
    }
  }
  close_socket(s);
  // Only an HTTP/1.0 status line passes; a 200 under HTTP/1.1 counts as a failure.
  if (answer.rfind("HTTP/1.0 200 ", 0) != 0) return {};
  size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

}  // namespace

std::string instance_proof(const std::string& token, const std::string& nonce, long pid,
                           const std::string& folder_key) {
  // The newlines keep fields apart: without them pid 12 with key 3a and pid 1 with key 23a would
  // hash alike.
  return sha256_hex("ladlewheel-instance\n" + token + "\n" + nonce + "\n" + std::to_string(pid) + "\n" + folder_key);
}

Reply api_instance(Ctx& c) {
  if (c.server.instance_token.empty() || !is_loopback_ip(c.ip()) || relayed_by_proxy(c))
    return error_reply("없는 주소입니다", 404);
  const std::string nonce = c.query.get("nonce");
  if (!is_nonce(nonce)) return error_reply("잘못된 확인 요청입니다", 400);
  // The process id is the server's own, so a record naming another process fails the comparison
  // even with the right token.
  return ok_reply({{"proof", Json(instance_proof(c.server.instance_token, nonce, current_pid(),
                                                 data_folder_key(c.server.data_dir)))}});
}

bool confirms_instance(const RunningLauncher& record, const std::string& data_dir, std::chrono::milliseconds wait) {
  const std::string nonce = strong_hex(NONCE_BYTES);
  const std::string body = loopback_get(record.port, "/api/instance?nonce=" + nonce, wait);
  if (body.empty()) return false;
  try {
    Json answer = parse_json(body);
    const Json* proof = answer.is_object() ? answer.get("proof") : nullptr;
    if (!proof || !proof->is_string()) return false;
    return equal_const_time(proof->as_string(),
                            instance_proof(record.token, nonce, record.pid, data_folder_key(data_dir)));
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<RunningLauncher> proven_launcher(const std::string& data_dir, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // After the deadline left is negative; zero makes this a single look at the record, and the
    // check below still gets 500 ms.
    std::optional<RunningLauncher> r = running_launcher(data_dir, std::max(left, std::chrono::milliseconds(0)));
    if (!r) return std::nullopt;
    // A busy server may take a while; a silent one is asked again until the end.
    if (confirms_instance(*r, data_dir,
                          std::clamp(left, std::chrono::milliseconds(500), std::chrono::milliseconds(5000))))
      return r;
    // Tested after the attempt, so even a zero wait makes one full try.
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace lw
