// The system calls of os.hpp on Linux and other POSIX systems; SHA-256 and
// the constant-time comparison through OpenSSL's libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/os.hpp"

namespace lw::os {

std::tm utc_time(std::time_t t) {
  std::tm g{};
  gmtime_r(&t, &g);
  return g;
}

std::tm local_time(std::time_t t) {
  std::tm l{};
  localtime_r(&t, &l);
  return l;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// The kernel's generator, one call and no lock: a library generator would
// build and seed a generator of its own in every request thread, under a
// process-wide lock.
void random_bytes(char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the strong random source failed");
    }
    got += static_cast<size_t>(r);
  }
}

std::string sha256(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(md), len);
}

bool same_bytes_const_time(const char* a, const char* b, size_t n) {
  if (n == 0) return true;
  return CRYPTO_memcmp(a, b, n) == 0;
}

}  // namespace lw::os
