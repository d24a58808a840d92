#pragma once
// The smallest server of this design, for the benchmark to measure against:
// an accept loop that starts one thread per connection, reads the request
// head, lets `answer` write the reply and closes. No bounds, no routing, no
// error replies; not for anything but a loopback benchmark.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace floor_bench {

// Writes all of `n` bytes; false when the peer has gone. MSG_MORE in flags
// holds them back for what follows.
inline bool write_all(int fd, const char* p, size_t n, int flags = 0) {
  while (n > 0) {
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL | flags);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Reads until the blank line that ends the head (at most 64 KB); false when
// the peer closes first.
inline bool read_head(int fd, std::string& head) {
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > 65536) return false;
    ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    if (k <= 0) return false;
    head.append(buf, static_cast<size_t>(k));
  }
  return true;
}

// Serves on 0.0.0.0:port until killed; answer(fd, head) writes the reply.
template <class Answer>
int serve(int port, Answer answer) {
  ::signal(SIGPIPE, SIG_IGN);
  int ls = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ls, 1024) != 0) {
    std::perror("bind");
    return 1;
  }
  std::printf("listening on %d\n", port);
  std::fflush(stdout);
  for (;;) {
    int fd = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::thread([fd, &answer] {
      std::string head;
      if (read_head(fd, head)) answer(fd, head);
      ::close(fd);
    }).detach();
  }
}

}  // namespace floor_bench
