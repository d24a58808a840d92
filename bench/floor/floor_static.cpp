// The floor of a static file reply in this design: a thread per connection,
// the file opened and its size taken on every request, the head in one
// write and the body by sendfile; with "read", the body read into memory
// (not zero-filled first) and sent with the head in one writev instead, to
// find the size from which sendfile pays. Usage: floor_static PORT FILE [read]
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <memory>

#include "bench/floor/floor_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "read")) {
    std::fprintf(stderr, "usage: floor_static PORT FILE [read]\n");
    return 2;
  }
  const std::string file = argv[2];
  const bool by_read = argc == 4;
  return floor_bench::serve(std::atoi(argv[1]), [&file, by_read](int fd, const std::string&) {
    int f = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return;
    struct stat st {};
    ::fstat(f, &st);
    std::string head =
        "HTTP/1.0 200 OK\r\nServer: floor\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
        "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
        std::to_string(st.st_size) + "\r\nCache-Control: no-store\r\n\r\n";
    if (by_read) {
      std::unique_ptr<char[]> body(new char[static_cast<size_t>(st.st_size)]);
      ssize_t got = ::read(f, body.get(), static_cast<size_t>(st.st_size));
      iovec parts[2] = {{head.data(), head.size()}, {body.get(), got > 0 ? static_cast<size_t>(got) : 0}};
      msghdr msg{};
      msg.msg_iov = parts;
      msg.msg_iovlen = 2;
      ::sendmsg(fd, &msg, MSG_NOSIGNAL);  // a loopback benchmark: one call takes it all
    } else if (floor_bench::write_all(fd, head.data(), head.size(), MSG_MORE)) {
      off_t at = 0;
      while (at<st.st_size&& ::sendfile(fd, f, &at, static_cast<size_t>(st.st_size - at))> 0) {
      }
    }
    ::close(f);
  });
}
