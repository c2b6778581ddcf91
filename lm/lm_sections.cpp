// The two configuration sections of the module file.
//
// `.lmcon`, read by the operating system's loader (big-endian):
//
//   0x00 u32   magic 0x2BAD4ADA
//   0x04 u32   size of the text area, 0x1000
//   0x08 u32   length of the configuration text, 270
//   0x0C 8 B   zero
//   0x14 u32   address of the section itself (relocated at load); on a
//              build whose pointers are not 32-bit big-endian it stays zero
//   0x18 12 B  zero
//   0x24 32 B  title "OSE load module", NUL-padded
//   0x44 4 KiB configuration text, eight KEY=VALUE lines, NUL-padded
//
// `.algo_sig`, read by the host: see AlgoSignature.h.
#include <cstddef>
#include <cstdint>

#include "AlgoSignature.h"
#include "ByteOrder.h"
#include "ModuleIdentity.h"

#ifndef NANDALG_COMPILER
#define NANDALG_COMPILER "unknown"
#endif

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ && __SIZEOF_POINTER__ == 4
using SelfAddress = const void*;
#define NANDALG_LMCON_SELF(object) (&(object))
#else
using SelfAddress = uint8_t[4];
#define NANDALG_LMCON_SELF(object) \
  {}
#endif

constexpr uint32_t kLmConTextArea = 0x1000;

struct LmConSection {
  byteorder::BeU32 magic;
  byteorder::BeU32 textAreaSize;
  byteorder::BeU32 textLength;
  uint8_t zero0C[8];
  SelfAddress self;
  uint8_t zero18[12];
  char title[32];
  char text[kLmConTextArea];
};
static_assert(offsetof(LmConSection, self) == 0x14, ".lmcon: self address at 0x14");
static_assert(offsetof(LmConSection, title) == 0x24, ".lmcon: title at 0x24");
static_assert(offsetof(LmConSection, text) == 0x44, ".lmcon: text at 0x44");
static_assert(sizeof(LmConSection) == 0x44 + kLmConTextArea, ".lmcon: size");

#define NANDALG_LMCON_TEXT                                         \
  "OSE_LM_IDENTITY=4827305K\n"                                     \
  "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n" \
  "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"        \
  "OSE_LM_POOL_SIZE=0x8000\n"                                      \
  "OSE_LM_SUPERVISOR_MODE=YES\n"                                   \
  "OSE_LM_MAIN_NAME=4827305K\n"                                    \
  "OSE_LM_MAIN_STACK_SIZE=0x1000\n"                                \
  "OSE_LM_MAIN_PRIORITY=20\n"

constexpr char kLmConText[] = NANDALG_LMCON_TEXT;
static_assert(sizeof(kLmConText) - 1 == 270, ".lmcon: the text is 270 characters");

constexpr bool Contains(const char* text, const char* part) {
  for (size_t i = 0; text[i] != '\0'; ++i) {
    size_t j = 0;
    while (part[j] != '\0' && text[i + j] == part[j]) ++j;
    if (part[j] == '\0') return true;
  }
  return false;
}
static_assert(Contains(kLmConText, "OSE_LM_IDENTITY=4827305K\n") &&
                  Contains(kLmConText, "OSE_LM_MAIN_NAME=4827305K\n") &&
                  Contains("=4827305K", kModuleIdentity),
              ".lmcon: identity and main name are the module identity");

extern const LmConSection lmconSection;
[[gnu::section(".lmcon"), gnu::used]] const LmConSection lmconSection = {
    0x2BAD4ADAu, kLmConTextArea, 270, {}, NANDALG_LMCON_SELF(lmconSection), {}, "OSE load module",
    NANDALG_LMCON_TEXT};

// .algo_sig

constexpr char kOs[] = "OSE 5.2";
constexpr char kCompiler[] = NANDALG_COMPILER;
constexpr char kBuilddate[] = __DATE__ " " __TIME__;

struct AlgoSigSection {
  char bytes[algosig::kSectionSize];
};

constexpr void Put(AlgoSigSection& s, size_t& at, const char* text) {
  for (size_t i = 0; text[i] != '\0' && at < algosig::kSectionSize; ++i) s.bytes[at++] = text[i];
}

constexpr char HexDigit(unsigned v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10)); }

constexpr AlgoSigSection MakeAlgoSig() {
  AlgoSigSection s{};
  size_t at = 0;
  Put(s, at, algosig::kBanner);
  at = algosig::kBannerSize;
  Put(s, at, "OS=");
  Put(s, at, kOs);
  Put(s, at, "\nCompiler=");
  Put(s, at, kCompiler);
  Put(s, at, "\nBuilddate=");
  Put(s, at, kBuilddate);
  Put(s, at, "\nEncryption=");
  Put(s, at, algosig::kEncryption);
  Put(s, at, "\nSignature=");
  const algosig::Digest d = algosig::Compute(kModuleIdentity, kOs, kCompiler, kBuilddate);
  for (uint8_t byte : d.bytes) {
    s.bytes[at++] = HexDigit(byte >> 4);
    s.bytes[at++] = HexDigit(byte & 0xF);
  }
  Put(s, at, "\n");
  return s;
}

static_assert(algosig::kBannerSize + 3 + sizeof kOs + 9 + sizeof kCompiler + 10 + sizeof kBuilddate + 11 +
                      1 + 11 + 2 * algosig::kSignatureBytes + 1 <
                  algosig::kSectionSize,
              ".algo_sig: the lines fit");

[[gnu::section(".algo_sig"), gnu::used]] const AlgoSigSection algoSigSection = MakeAlgoSig();

}  // namespace
