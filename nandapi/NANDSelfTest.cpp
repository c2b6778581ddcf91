// FPGA NAND controller driver: self-tests of the accelerated FPGA's
// read/write registers and block RAM, run once per initialisation.
#include <cstdio>

#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NANDHardwareAPI_internal.h"
#include "platform/ose.h"
#include "platform/regs.h"

using nandapi::kErrFile;

uint16_t NANDHardwareAPI::s_testPatterns[kPatternCount] = {
    0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

namespace {

constexpr unsigned kTestRegs = 7;
constexpr unsigned kBusModeIndex = 6;
constexpr uint32_t kPasses = 1000;
constexpr uint32_t kBufferWords = 2048;
constexpr uint32_t kSlotWords = 16;
constexpr uint32_t kTestWords = 4096;

// The buffer phase's pseudo-random numbers: a 32-bit xorshift generator
// with a fixed seed, restarted for every run so the test is repeatable.
class TestRandom {
 public:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

// Words a region test hands the bus at a time.
constexpr uint32_t kRunWords = 64;

// True when a word of region differs from expected.
bool RegionDiffers(IoPtr<uint32_t> region, const uint32_t* expected, uint32_t words) {
  return platform::RegFindDifference32(region.Address(), expected, words) != words;
}

void RegionLoad(IoPtr<uint32_t> region, const uint32_t* source, uint32_t words) {
  platform::RegWriteBlock32(region.Address(), source, words);
}

// Word j of region set to j * factor.
void RegionFill(IoPtr<uint32_t> region, uint32_t words, uint32_t factor) {
  uint32_t run[kRunWords];
  for (uint32_t j = 0; j < words; j += kRunWords) {
    const uint32_t n = words - j < kRunWords ? words - j : kRunWords;
    for (uint32_t i = 0; i < n; ++i) run[i] = (j + i) * factor;
    RegionLoad(region + j, run, n);
  }
}

// True when word j of region is not j * factor.
bool RegionDiffersFromFill(IoPtr<uint32_t> region, uint32_t words, uint32_t factor) {
  uint32_t run[kRunWords];
  for (uint32_t j = 0; j < words; j += kRunWords) {
    const uint32_t n = words - j < kRunWords ? words - j : kRunWords;
    for (uint32_t i = 0; i < n; ++i) run[i] = (j + i) * factor;
    if (RegionDiffers(region + j, run, n)) return true;
  }
  return false;
}

void RegionClear(IoPtr<uint32_t> region, uint32_t words) { RegionFill(region, words, 0); }

}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
  dbgprintf("FPGARegisterTest\n");
  const IoPtr<uint16_t> regs[kTestRegs] = {m_COMPARE_REG,      m_DUT_DATA_REG[0], m_DUT_DATA_REG[1],
                                           m_DUT_DATA_REG[2],  m_DUT_DATA_REG[3], m_DUT_DATA_EN_REG,
                                           m_BUS_MODE_REG};
  uint16_t saved[kTestRegs];
  for (unsigned k = 0; k < kTestRegs; ++k) saved[k] = *regs[k];

  unsigned code = 0;
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    for (unsigned w = 0; w < 4; ++w) {
      for (unsigned k = 0; k < kTestRegs; ++k) *regs[k] = s_testPatterns[w + k];
      for (unsigned k = 0; k < kTestRegs; ++k) {
        const uint16_t mask = k == kBusModeIndex ? 0x00FF : 0xFFFF;
        const uint16_t got = *regs[k];
        if ((got & mask) != (s_testPatterns[w + k] & mask)) code = k + 1;
      }
    }
    for (unsigned i = 0; i < kPatternCount; ++i) ++s_testPatterns[i];
  }

  for (unsigned k = 0; k < kTestRegs; ++k) *regs[k] = saved[k];
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
    ExceptionThrow(32, __LINE__, kErrFile, text);
  }
  FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
  static const uint32_t kFill[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                    0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
  dbgprintf("FPGATest_BRAM\n");
  uint32_t* buffer = static_cast<uint32_t*>(m_api_p->HostMemAlloc(kTestWords * 4));
  if (buffer == nullptr)
    ExceptionThrow(553, __LINE__, kErrFile,
                   "FPGATest_BRAM: the host has no memory for the 16 KiB test buffer");
  for (uint32_t j = 0; j < kTestWords; ++j) buffer[j] = kFill[j % 8];

  const bool second = HasSecondBram();
  unsigned code = 0;

  for (uint32_t k = 0; k < kPasses && code == 0; ++k) {
    RegionFill(m_BRAM_A, kBufferWords, k);
    if (second) RegionFill(m_BRAM_C, kBufferWords, k + 1);
    if (RegionDiffersFromFill(m_BRAM_A, kBufferWords, k))
      code = 1;
    else if (second && RegionDiffersFromFill(m_BRAM_C, kBufferWords, k + 1))
      code = 2;
  }

  TestRandom random;
  for (uint32_t p = 0; p < kPasses && code == 0; ++p) {
    RegionLoad(m_BRAM_A, buffer, kBufferWords);
    RegionLoad(m_BRAM_ADDR, buffer, kSlotWords);
    if (second) RegionLoad(m_BRAM_C, buffer + kBufferWords, kBufferWords);
    if (RegionDiffers(m_BRAM_A, buffer, kBufferWords))
      code = 50;
    else if (RegionDiffers(m_BRAM_ADDR, buffer, kSlotWords))
      code = 51;
    else if (second && RegionDiffers(m_BRAM_C, buffer + kBufferWords, kBufferWords))
      code = 52;
    for (uint32_t j = 0; j < kTestWords; ++j) buffer[j] += random.Next();
  }

  RegionClear(m_BRAM_A, kBufferWords);
  RegionClear(m_BRAM_ADDR, kSlotWords);
  if (second) RegionClear(m_BRAM_C, kBufferWords);
  m_api_p->HostMemFree(buffer);

  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "FPGATest_BRAM failed - code %d", code);
    ExceptionThrow(32, __LINE__, kErrFile, text);
  }
}
