// The build-information block of the module's `.algo_sig` section and the
// digest in its Signature line.
//
// Layout (1052 bytes): the banner "Norvatek Corporation Algorithm",
// NUL-padded to 40 bytes; at offset 40 five lines, each ended by a line
// feed, then zeros:
//
//   OS=<operating system and version>
//   Compiler=<tool chain that built the module>
//   Builddate=<Mmm dd yyyy hh:mm:ss>
//   Encryption=1
//   Signature=<58 upper-case hexadecimal digits>
//
// The signature identifies the module and its build; it is no secret. It
// is the first 29 bytes of four 64-bit FNV-1a hashes (offset basis
// 0xCBF29CE484222325, prime 0x100000001B3), written big-endian one after
// the other. Hash k (k = 0..3) runs over the byte k followed by the text
//
//   <identity>\n<OS>\n<Compiler>\n<Builddate>\n1
//
// where <identity> is the module's eight-character algorithm identity and
// the other parts are the values of the lines above. A host checks the
// line by computing the same digest from the other lines and the identity.
#pragma once

#include <cstddef>
#include <cstdint>

namespace algosig {

constexpr size_t kSectionSize = 1052;
constexpr size_t kBannerSize = 40;
constexpr size_t kSignatureBytes = 29;
constexpr char kBanner[] = "Norvatek Corporation Algorithm";
constexpr char kEncryption[] = "1";

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

constexpr size_t Length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr uint64_t FnvAdd(uint64_t h, uint8_t byte) { return (h ^ byte) * kFnvPrime; }

constexpr uint64_t FnvAdd(uint64_t h, const char* s) {
  for (size_t i = 0; s[i] != '\0'; ++i) h = FnvAdd(h, static_cast<uint8_t>(s[i]));
  return h;
}

// The 29 signature bytes for the given identity and line values.
struct Digest {
  uint8_t bytes[kSignatureBytes];
};

constexpr Digest Compute(const char* identity, const char* os, const char* compiler,
                         const char* builddate) {
  Digest d{};
  size_t out = 0;
  for (uint8_t lane = 0; lane < 4 && out < kSignatureBytes; ++lane) {
    uint64_t h = FnvAdd(kFnvBasis, lane);
    h = FnvAdd(h, identity);
    h = FnvAdd(h, '\n');
    h = FnvAdd(h, os);
    h = FnvAdd(h, '\n');
    h = FnvAdd(h, compiler);
    h = FnvAdd(h, '\n');
    h = FnvAdd(h, builddate);
    h = FnvAdd(h, '\n');
    h = FnvAdd(h, kEncryption);
    for (int shift = 56; shift >= 0 && out < kSignatureBytes; shift -= 8) {
      d.bytes[out++] = static_cast<uint8_t>(h >> shift);
    }
  }
  return d;
}

}  // namespace algosig
