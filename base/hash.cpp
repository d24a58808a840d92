// SHA-256 and constant-time comparison: through OpenSSL on Linux, through
// Windows' own CNG on Windows, which reads no configuration and loads no
// module from any folder.
#include "base/hash.hpp"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/crypto.h>
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <stdexcept>

#include "base/text.hpp"

namespace lw {

#ifdef _WIN32
namespace {
// One digest from CNG; every handle is closed whatever happens.
std::string sha256_raw(std::string_view bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char md[32];
  bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
            BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  // CNG takes at most 4 GiB at a time.
  for (size_t at = 0; ok && at < bytes.size();) {
    ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 30));
    ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), n, 0) == 0;
    at += n;
  }
  ok = ok && BCryptFinishHash(hash, md, sizeof md, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  if (!ok) throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(md), sizeof md);
}
}  // namespace

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256_raw(bytes)); }

bool equal_const_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Every byte is looked at; volatile keeps the compiler from stopping early.
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}
#else
std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex_lower(std::string_view(reinterpret_cast<const char*>(md), len));
}

bool equal_const_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
#endif

}  // namespace lw
