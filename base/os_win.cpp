// The system calls of os.hpp on Windows. SHA-256 and random bytes come from
// Windows' own CNG, which reads no configuration and loads no module from any
// folder.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "base/os.hpp"

namespace lw::os {

std::tm utc_time(std::time_t t) {
  std::tm g{};
  gmtime_s(&g, &t);
  return g;
}

std::tm local_time(std::time_t t) {
  std::tm l{};
  localtime_s(&l, &t);
  return l;
}

std::string host_name() {
  // The DNS host name, as gethostname gives it, without needing Winsock.
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return std::string();
  return std::string(name, size);
}

void random_bytes(char* out, size_t n) {
  // The system's preferred generator: no library state to seed or configure.
  // CNG takes at most 4 GiB at a time.
  for (size_t at = 0; at < n;) {
    ULONG part = static_cast<ULONG>(std::min<size_t>(n - at, 1u << 30));
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out + at), part, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
      throw std::runtime_error("the strong random source failed");
    at += part;
  }
}

// One digest from CNG; every handle is closed whatever happens. (mingw-w64's
// headers lack the ready-made SHA-256 handle, hence the provider.)
std::string sha256(std::string_view bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char md[32];
  bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
            BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  for (size_t at = 0; ok && at < bytes.size();) {
    ULONG part = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 30));
    ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), part, 0) == 0;
    at += part;
  }
  ok = ok && BCryptFinishHash(hash, md, sizeof md, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(md), sizeof md);
}

bool same_bytes_const_time(const char* a, const char* b, size_t n) {
  // Every byte is looked at; volatile keeps the compiler from stopping early.
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < n; ++i)
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

}  // namespace lw::os
