// FPGA NAND controller driver: control pins and processor-driven bus
// cycles (command, address and data cycles, compares, block-RAM loads and
// the extended per-DUT pins).
#include <cstdio>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NANDHardwareAPI_internal.h"

using nandapi::kErrFile;

namespace {

// Units of a page a data port write or compare hands the bus at a time.
constexpr uint32_t kPortRunUnits = 64;

// Size of one page buffer in bytes, and of the second page buffer of
// revisions below 4, which is the first buffer's upper half.
constexpr uint32_t kPageBufferBytes = 0x2000;
constexpr uint32_t kHalfBufferBytes = 0x1000;

constexpr uint32_t kLegacyCtrlBit = 0x0100;
constexpr uint32_t kExtPinEnableBit = 0x4000;
constexpr uint32_t kDataPinsBit = 0x40;

}  // namespace

uint32_t GetAdxRegValue(PIN_NAME_E pin) {
  const uint32_t line = static_cast<uint32_t>(pin) - 160u;
  return line < 32 ? (1u << line) : 0u;
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (m_legacyMode && pin == PIN_CE) {
    if (level == PIN_LOW) {
      const uint32_t active = ::ActiveDUTMaskGet() & 0xFu;
      *m_ADX_REG &= ~active;
    } else if (level == PIN_HIGH) {
      *m_ADX_REG |= 0xFu;
    } else {
      ExceptionThrow(553, __LINE__, kErrFile, nullptr);
    }
    return;
  }
  m_api_p->HostSlot06(pin, level, 0, 0);
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle) {
  m_pinCE = ce;
  m_pinWE = we;
  m_pinOE = oe;
  m_pinALE = ale;
  m_pinCLE = cle;
  m_switchMask[1] = 0;
  m_switchMask[2] = 0;
  *m_SM_PIN_OPT_REG = 0;
  m_api_p->HostSlot20(16);

  if (m_legacyMode) {
    nandapi::EnsurePhapi();
    theLM_Phapi.SetNandLegacyMode(true);
    *m_BUS_CTRL_REG |= 0x0Fu;
    *m_BUS_CTRL_REG |= 0x30u;
    *m_BUS_CTRL_REG &= ~0xC0u;
    *m_BUS_MODE_REG &= static_cast<uint16_t>(~0x3u);
    m_cleMask = 0x10;
    m_aleMask = 0x20;
    *m_LEGACY_CTRL_REG |= static_cast<uint16_t>(kLegacyCtrlBit);
    m_switchMask[1] = 0xF0;
    m_switchMask[2] = 0;
    if (we != PIN_A6 || oe != PIN_A7 || ale != PIN_A5 || cle != PIN_A4)
      ExceptionThrow(32, __LINE__, kErrFile, nullptr);
  } else {
    if (oe == PIN_OE_5 || oe == PIN_OE) {
      m_switchMask[2] |= 0x1;
    } else if (oe == PIN_A27) {
      *m_PIN_MODE_REG = static_cast<uint16_t>((*m_PIN_MODE_REG & 0xF000u) | 0x800u);
      m_switchMask[1] |= 0x08000000;
      *m_SM_PIN_OPT_REG |= 0x00400000u;
    } else {
      ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for OE pin");
    }

    if (we == PIN_WE_6 || we == PIN_WE) {
      m_switchMask[2] |= 0x2;
    } else if (we == PIN_A26) {
      *m_PIN_MODE_REG = static_cast<uint16_t>((*m_PIN_MODE_REG & 0xFC00u) | 0x100u);
      m_switchMask[1] |= 0x04000000;
    } else {
      ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for WE pin");
    }

    if (!m_speedUp) {
      m_aleMask = GetAdxRegValue(ale);
      if (m_aleMask == 0) ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for ALE pin");
      m_cleMask = GetAdxRegValue(cle);
      if (m_cleMask == 0) ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for CLE pin");
    } else {
      if (ale == PIN_A18) {
        m_aleMask = 0x00040000;
      } else if (ale == PIN_A28) {
        m_aleMask = 0x10000000;
        *m_SM_PIN_OPT_REG |= 0x02000000u;
      } else if (ale == PIN_A30) {
        m_aleMask = 0x40000000;
        *m_SM_PIN_OPT_REG |= 0x20000000u;
      } else {
        ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for ALE pin");
      }
      m_switchMask[1] |= m_aleMask;

      if (cle == PIN_A17) {
        m_cleMask = 0x00020000;
      } else if (cle == PIN_A29) {
        m_cleMask = 0x20000000;
        *m_SM_PIN_OPT_REG |= 0x0C000000u;
      } else {
        ExceptionThrow(33, __LINE__, kErrFile, "unsupported setting for CLE pin");
      }
      m_switchMask[1] |= m_cleMask;
    }

    m_api_p->PinDriverSet(ale, 1, 0);
    m_api_p->PinDriverSet(cle, 1, 0);
    m_api_p->PinDriverSet(ce, 1, 1);
    m_api_p->PinDriverSet(we, 4, 1);
    m_api_p->PinDriverSet(oe, 4, 1);
  }

  *m_ADX_REG &= ~m_cleMask;
  *m_ADX_REG &= ~m_aleMask;
}

void NANDHardwareAPI::SetCLE(bool on) {
  if (on)
    *m_ADX_REG |= m_cleMask;
  else
    *m_ADX_REG &= ~m_cleMask;
}

void NANDHardwareAPI::SetALE(bool on) {
  if (on)
    *m_ADX_REG |= m_aleMask;
  else
    *m_ADX_REG &= ~m_aleMask;
}

void NANDHardwareAPI::AddrWriteSet(const uint16_t* values) {
  for (unsigned n = 0; n < 4; ++n) *m_DUT_DATA_REG[n] = values[n];
  const uint16_t enable = *m_DUT_DATA_EN_REG;
  *m_DUT_DATA_EN_REG = 0xFFFF;
  *m_ADX_REG |= m_aleMask;
  *m_GANG_DATA_REG = 0;
  *m_ADX_REG &= ~m_aleMask;
  *m_DUT_DATA_EN_REG = enable;
  for (unsigned n = 0; n < 4; ++n) *m_DUT_DATA_REG[n] = 0;
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
  if (!m_legacyMode) return;
  *m_ADX_REG |= kDataPinsBit;
  *m_BUS_CTRL_REG |= kDataPinsBit;
  if (drive) {
    *m_GANG_DATA_REG = value;
  } else {
    const uint16_t dropped = *m_GANG_DATA_REG;
    (void)dropped;
  }
  *m_BUS_CTRL_REG &= ~kDataPinsBit;
}

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* buffer, uint32_t length) {
  uint16_t run[kPortRunUnits];
  for (uint32_t k = 0; k < length; k += kPortRunUnits) {
    const uint32_t n = length - k < kPortRunUnits ? length - k : kPortRunUnits;
    for (uint32_t i = 0; i < n; ++i) run[i] = buffer[k + i];
    platform::RegWriteRepeat16(m_GANG_DATA_REG.Address(), run, n);
  }
}

void NANDHardwareAPI::DataWriteBuff16(const uint16_t* buffer, uint32_t length) {
  platform::RegWriteRepeat16(m_GANG_DATA_REG.Address(), buffer, length);
}

namespace {

// The big-endian word of source at byte `at`, 0xFF for bytes at or past
// `length`.
uint32_t PaddedWord(const uint8_t* source, uint32_t length, uint32_t at) {
  uint32_t word = 0;
  for (uint32_t b = 0; b < 4; ++b) word = (word << 8) | (at + b < length ? source[at + b] : 0xFFu);
  return word;
}

// Shared by both widths: one read-compare cycle per unit, handed to the
// bus a run at a time.
template <typename Unit>
uint16_t CompareFlags(const NANDHardwareAPI& api, const Unit* buffer, uint32_t length) {
  const uintptr_t compare = api.m_COMPARE_REG.Address();
  const uintptr_t port = api.m_GANG_DATA_REG.Address();
  uint16_t flags = 0;
  uint16_t run[kPortRunUnits];
  for (uint32_t k = 0; k < length; k += kPortRunUnits) {
    const uint32_t n = length - k < kPortRunUnits ? length - k : kPortRunUnits;
    for (uint32_t i = 0; i < n; ++i) run[i] = buffer[k + i];
    flags = static_cast<uint16_t>(flags | platform::RegWriteReadPairs16(compare, run, port, n));
  }
  return flags;
}

// Counting form; countMask selects the bits that count as errors.
template <typename Unit>
uint16_t CompareCounting(const NANDHardwareAPI& api, const Unit* buffer, uint32_t length,
                         int allowed, uint32_t* results, uint32_t countMask) {
  const IoPtr<uint16_t> compare = api.m_COMPARE_REG;
  const IoPtr<uint16_t> port = api.m_GANG_DATA_REG;
  int32_t count[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < length; ++i) {
    *compare = buffer[i];
    const uint16_t flags = *port;
    if ((flags & 0xF) == 0) continue;
    for (unsigned n = 0; n < 4; ++n) {
      if ((flags & (1u << n)) == 0 || count[n] > allowed) continue;
      const uint32_t expected = *compare;
      const uint32_t got = *api.m_DUT_READ_REG[n];
      count[n] += static_cast<int32_t>(nandapi::BitCount((expected ^ got) & countMask));
      if (results != nullptr && count[n] > allowed)
        results[n] = i | (static_cast<uint32_t>(count[n]) << 24);
    }
  }
  uint16_t failing = 0;
  for (unsigned n = 0; n < 4; ++n)
    if (count[n] > allowed) failing = static_cast<uint16_t>(failing | (1u << n));
  return failing;
}

}  // namespace

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buffer, uint32_t length) {
  return CompareFlags(*this, buffer, length);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buffer, uint32_t length) {
  return CompareFlags(*this, buffer, length);
}

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buffer, uint32_t length, int allowed,
                                           uint32_t* results) {
  return CompareCounting(*this, buffer, length, allowed, results, 0x00FF);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buffer, uint32_t length, int allowed,
                                            uint32_t* results) {
  return CompareCounting(*this, buffer, length, allowed, results, 0xFFFF);
}

void NANDHardwareAPI::CopyData2BRAM(const uint8_t* source, bool second, uint32_t length) {
  IoPtr<uint32_t> target = m_BRAM_A;
  uint32_t room = kPageBufferBytes;
  if (second) {
    if (HasSecondBram()) {
      target = m_BRAM_C;
    } else {
      target = m_BRAM_A + kHalfBufferBytes / 4;
      room = kHalfBufferBytes;
    }
  }
  const uint32_t words = length / 4 + (length % 4 != 0 ? 1 : 0);
  // A longer copy would run into the address slots (or past the buffer).
  if (words * 4 > room) {
    char text[80];
    std::snprintf(text, sizeof text, "CopyData2BRAM: %u bytes exceed the page buffer (%u)",
                  static_cast<unsigned>(length), static_cast<unsigned>(room));
    ExceptionThrow(40, __LINE__, kErrFile, text);
  }
  // Whole words in one block transfer, upper byte first; the bytes past
  // length (the last word's padding) are not read: 0xFF.
  const uint32_t whole = length / 4;
  platform::RegWriteBlockBe32(target.Address(), source, whole);
  if (whole < words) platform::RegWrite32((target + whole).Address(), PaddedWord(source, length, 4 * whole));
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t mask) {
  if (!IsDUTSpecificCESupported())
    ExceptionThrow(32, __LINE__, kErrFile, "assert failed: IsDUTSpecificCESupported()==true");
  unsigned shift = 0;
  switch (static_cast<uint32_t>(pin)) {
    case PIN_EXT_225: shift = 0; break;
    case PIN_EXT_226: shift = 4; break;
    case PIN_EXT_227: shift = 8; break;
    case PIN_EXT_228: shift = 12; break;
    case PIN_CE:
    case PIN_4: shift = 16; break;
    case PIN_26: shift = 20; break;
    default: ExceptionThrow(39, __LINE__, kErrFile, nullptr);
  }
  const uint32_t bits = static_cast<uint32_t>(mask & 0xF) << shift;
  if (level == PIN_LOW)
    *m_EXT_PIN_REG &= ~bits;
  else if (level == PIN_HIGH)
    *m_EXT_PIN_REG |= bits;
  else
    ExceptionThrow(39, __LINE__, kErrFile, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool enable) {
  if (!IsDUTSpecificCESupported())
    ExceptionThrow(32, __LINE__, kErrFile, "assert failed: IsDUTSpecificCESupported()==true");
  if (!enable) {
    *m_EXT_PIN_CFG_REG &= static_cast<uint16_t>(~kExtPinEnableBit);
    return;
  }
  const uint16_t cfg = *m_EXT_PIN_CFG_REG;
  uint32_t word = 0;
  if (cfg & 0x0004) word |= 0x000F0000;
  if (cfg & 0x0008) word |= 0x0000000F;
  if (cfg & 0x0010) word |= 0x000000F0;
  if (cfg & 0x0020) word |= 0x00000F00;
  if (cfg & 0x0040) word |= 0x0000F000;
  if (cfg & 0x8000) word |= 0x00F00000;
  *m_EXT_PIN_REG = word;
  *m_EXT_PIN_CFG_REG |= static_cast<uint16_t>(kExtPinEnableBit);
}
