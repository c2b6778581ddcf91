// FPGA NAND controller driver: object, initialisation, FPGA detection and
// the hardware defaults. Pins and bus cycles are in NANDPins.cpp, the page
// state machine in NANDStateMachine.cpp, the self-tests in NANDSelfTest.cpp.
#include "nandapi/NANDHardwareAPI.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "LM_Phapi.h"
#include "nandapi/NANDHardwareAPI_internal.h"
#include "platform/ose.h"

// On the 32-bit target the object takes 188 bytes of the static buffer.
static_assert(sizeof(void*) != 4 || sizeof(NANDHardwareAPI) == 188, "driver object size");

namespace nandapi {

void EnsurePhapi() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

}  // namespace nandapi

using nandapi::kErrFile;

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
  return new (block) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
  // The block goes back even when restoring the hardware raises, so that
  // the static buffer stays balanced.
  try {
    this->~NANDHardwareAPI();
  } catch (...) {
    LM_Phapi::AlignedBufFree(this);
    throw;
  }
  LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::NANDHardwareAPI()
    : m_switchMask{0, 0, 0},
      m_aleMask(0),
      m_cleMask(0),
      m_bramSecondStart(0),
      m_api_p(nullptr),
      m_legacyMode(false),
      m_speedUp(false),
      m_fpgaVersion(12),
      m_fpgaRevision(0),
      m_pinCE(static_cast<PIN_NAME_E>(0)),
      m_pinWE(static_cast<PIN_NAME_E>(0)),
      m_pinOE(static_cast<PIN_NAME_E>(0)),
      m_pinALE(static_cast<PIN_NAME_E>(0)),
      m_pinCLE(static_cast<PIN_NAME_E>(0)) {}

NANDHardwareAPI::~NANDHardwareAPI() noexcept(false) { RestoreHWDefaults(); }

void NANDHardwareAPI::ExceptionThrow(unsigned code, unsigned short line, const char* file,
                                     const char* text) {
  if (m_api_p != nullptr) m_api_p->ErrorRaise(code, line, file, text);
  // Used before Initialize: the wrapper raises through the registered host
  // table if there is one; with none there is no caller to return to.
  LM_Phapi::ExceptionThrow(code, line, file, text);
  std::abort();
}

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyMode) {
  m_legacyMode = legacyMode;
  m_api_p = api;
  if (api == nullptr) return 1;

  m_SINGLE_DATA_REG = IoPtr<uint16_t>(api->SingleSocketBaseGet());
  m_GANG_DATA_REG = IoPtr<uint16_t>(api->HostValue14Get());
  m_COMPARE_REG = IoPtr<uint16_t>(api->HostValue15Get());
  m_ADX_REG = IoPtr<uint32_t>(api->FPGARegAddrGet(4));
  for (uint32_t n = 0; n < 4; ++n) m_DUT_DATA_REG[n] = IoPtr<uint16_t>(api->FPGARegAddrGet(n));
  for (uint32_t n = 0; n < 4; ++n) m_DUT_READ_REG[n] = IoPtr<uint16_t>(api->FPGARegAddrGet(13 + n));
  m_DUT_DATA_EN_REG = IoPtr<uint16_t>(api->FPGARegAddrGet(7));
  m_LEGACY_CTRL_REG = IoPtr<uint16_t>(api->FPGARegAddrGet(26));
  m_PIN_MODE_REG = IoPtr<uint16_t>(api->FPGARegAddrGet(21));
  m_BUS_CTRL_REG = IoPtr<uint32_t>(api->FPGARegAddrGet(8));
  m_BUS_MODE_REG = IoPtr<uint16_t>(api->FPGARegAddrGet(9));
  m_EXT_PIN_CFG_REG = IoPtr<uint16_t>(api->FPGARegAddrGet(5));

  const uintptr_t base = m_ADX_REG.Address() & ~static_cast<uintptr_t>(0xFFFF);
  m_SM_CTRL_REG = IoPtr<uint32_t>(base + 0x80);
  m_SM_COUNT_REG = IoPtr<uint32_t>(base + 0x84);
  m_SM_START_ADDR_REG = IoPtr<uint32_t>(base + 0x88);
  m_SM_COMP_Q_REG = IoPtr<uint32_t>(base + 0x8C);
  m_SM_SWITCH_REG[0] = IoPtr<uint32_t>(base + 0x90);
  m_SM_SWITCH_REG[1] = IoPtr<uint32_t>(base + 0x94);
  m_SM_SWITCH_REG[2] = IoPtr<uint32_t>(base + 0x98);
  m_SM_PIN_OPT_REG = IoPtr<uint32_t>(base + 0xA0);
  m_SM_BITERR_REG = IoPtr<uint32_t>(base + 0xA4);
  m_EXT_PIN_REG = IoPtr<uint32_t>(base + 0xA8);
  m_SM_BUSYWAIT_REG = IoPtr<uint32_t>(base + 0xAC);
  m_BRAM_A = IoPtr<uint32_t>(base + 0x10000);
  m_BRAM_ADDR = IoPtr<uint32_t>(base + 0x12000);
  m_BRAM_C = IoPtr<uint32_t>(base + 0x14000);

  const uint32_t versionWord = *IoPtr<uint32_t>(api->FPGARegAddrGet(12));
  m_fpgaVersion = static_cast<uint16_t>(versionWord & 0xFFFF);
  m_fpgaRevision = static_cast<uint8_t>(versionWord >> 24);

  char line[128];
  std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", m_fpgaVersion,
                m_fpgaRevision);
  api->EventLogWrite(line);

  m_speedUp = false;
  if (m_fpgaVersion < 0x0008) {
    std::snprintf(line, sizeof line,
                  "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                  m_fpgaVersion);
    api->EventLogWrite(line);
    ExceptionThrow(553, __LINE__, kErrFile, "wrong FPGA version");
  } else if (m_fpgaVersion <= 0x0FFF) {
    std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", m_fpgaVersion);
    api->EventLogWrite(line);
  } else if (m_fpgaVersion == 0xF019) {
    std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", m_fpgaVersion);
    api->EventLogWrite(line);
  } else if (m_fpgaVersion == 0xF110 || m_fpgaVersion == 0xF111) {
    std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n",
                  m_fpgaVersion, m_fpgaRevision);
    api->EventLogWrite(line);
    m_speedUp = true;
    if (m_fpgaRevision < 3) {
      char text[64];
      std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_fpgaRevision);
      dbgprintf("%s\n", text);
      m_speedUp = false;
      ExceptionThrow(32, __LINE__, kErrFile, text);
    }
  }

  if (m_speedUp) FPGARegisterTest();
  return 0;
}

bool NANDHardwareAPI::SpeedUpInstalled() const { return m_speedUp; }

bool NANDHardwareAPI::IsDUTSpecificCESupported() const {
  return m_speedUp && m_fpgaRevision >= 5;
}

bool NANDHardwareAPI::HasSecondBram() const { return m_fpgaRevision >= 4; }

void NANDHardwareAPI::SetFPGADefaults() {
  *m_SM_COUNT_REG = 0;
  *m_SM_START_ADDR_REG = 0;
  *m_SM_SWITCH_REG[0] = 0;
  *m_SM_SWITCH_REG[1] = 0;
  *m_SM_SWITCH_REG[2] = 0;
  *m_SM_START_ADDR_REG = 0;
  *m_SM_PIN_OPT_REG = 0;

  SM_Clear();
  if (m_speedUp && m_fpgaRevision >= 5) ExtPinEnable(false);

  // Every read back is made, then judged together.
  uint32_t any = 0;
  any |= *m_SM_COUNT_REG;
  any |= *m_SM_START_ADDR_REG;
  any |= *m_SM_SWITCH_REG[0];
  any |= *m_SM_SWITCH_REG[2];
  any |= *m_SM_SWITCH_REG[1];
  any |= *m_SM_PIN_OPT_REG;
  any |= *m_SM_START_ADDR_REG;
  if (any != 0) ExceptionThrow(32, __LINE__, kErrFile, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::RestoreHWDefaults() {
  // A driver that was never initialised has no registers to restore.
  if (m_api_p == nullptr) return;
  nandapi::EnsurePhapi();
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_api_p->HostSlot26(0);
  *m_LEGACY_CTRL_REG &= static_cast<uint16_t>(~0x0100u);
  if (m_speedUp) {
    SM_ResetSwitchMask();
    SM_Clear();
  }
}
