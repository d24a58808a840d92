// The floor of a static file reply in this design: a thread per connection,
// the file opened and its size taken on every request, the head in one
// write and the body by sendfile. Usage: floor_static PORT FILE
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include "bench/floor/floor_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_static PORT FILE\n");
    return 2;
  }
  const std::string file = argv[2];
  return floor_bench::serve(std::atoi(argv[1]), [&file](int fd, const std::string&) {
    int f = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return;
    struct stat st {};
    ::fstat(f, &st);
    std::string head =
        "HTTP/1.0 200 OK\r\nServer: floor\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
        "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
        std::to_string(st.st_size) + "\r\nCache-Control: no-store\r\n\r\n";
    if (floor_bench::write_all(fd, head.data(), head.size())) {
      off_t at = 0;
      while (at < st.st_size && ::sendfile(fd, f, &at, static_cast<size_t>(st.st_size - at)) > 0) {
      }
    }
    ::close(f);
  });
}
