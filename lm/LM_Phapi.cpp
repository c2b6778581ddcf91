// LM_Phapi: registration of the host table, lazy initialisation, the
// programmer's control registers and the controller board.
#include "LM_Phapi.h"

#include "lm/lm_internal.h"
#include "platform/regs.h"

namespace {

// Register addresses come from the host table once, are cached in one global object, and the
// control operations then read, modify and write the registers behind them. A table has to be
// registered before Initialize, and Initialize has to run before a member that touches a register.
// The free functions at the end run Initialize themselves when needed. Several operations share
// the DUT, control and NAND mode registers, so each changes its own bits and writes the others
// back as read.
constexpr const char* kFile = "LM_Phapi";

// FPGA selectors of the registers LM_Phapi keeps.
constexpr uint32_t kSelDut = 6;
constexpr uint32_t kSelCtrl = 5;
constexpr uint32_t kSelNandMode = 26;
constexpr uint32_t kSelFpgaVersion = 12;
constexpr uint32_t kSelOscEnable = 8;
constexpr uint32_t kSelOscFreq = 21;

// DUT register.
constexpr uint16_t kDutMaskBits = 0xF000;
constexpr unsigned kDutMaskShift = 12;
constexpr uint16_t kDutByteSwap = 0x0800;
// Two bits holding the DUT number less one: 0x0200 is index 2, so DUT3.
constexpr uint16_t kDutReadIndexBits = 0x0300;
constexpr unsigned kDutReadIndexShift = 8;

// Control register.
constexpr uint16_t kCtrlOscOutput = 0x1000;
constexpr uint16_t kCtrlSingleSocket = 0x0200;
constexpr uint16_t kCtrlGngWaitState = 0x0080;

// Oscillator registers.
constexpr uint32_t kOscDisabled = 0x80000000u;
constexpr uint32_t kOscFreqBits = 0x00FF0000u;
constexpr unsigned kOscFreqShift = 16;

// NAND mode register.
constexpr uint16_t kNand32BitShift = 0x0400;
constexpr uint16_t kNandLegacy = 0x0010;
constexpr uint16_t kNandAddressShift = 0x0002;

constexpr uint16_t kScopePin = 0x0080;

// Processor memory controller, offsets from the internal-register base.
constexpr uint32_t kBr0 = 0x100;
constexpr uint32_t kOr0 = 0x104;
constexpr uint32_t kBr3 = 0x118;
constexpr uint32_t kOr3 = 0x11C;
// Compares the top 12 bits only, so the attribute bits low in a base register don't matter:
// 0xFA400801 still matches 0xFA400000.
constexpr uint32_t kBaseMatchMask = 0xFFF00000u;
constexpr uint32_t kFpgaChipSelectBase = 0xFA400000u;
constexpr uint32_t kWaitStateBits = 0x000000F0u;
constexpr unsigned kWaitStateShift = 4;

uint32_t ImmrBase() { return platform::ImmrRead() & 0xFFFF0000u; }

// One read and one write per call, with the bits outside `bits` written back as read.
void SetBits(IoPtr<uint16_t> reg, uint16_t bits, bool on) {
  if (on) {
    *reg |= bits;
  } else {
    *reg &= static_cast<uint16_t>(~bits);
  }
}

// ClockMS's view of the system clock: the last reading and the wraps seen.
uint32_t clockLast = 0;
uint32_t clockWraps = 0;

}  // namespace

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
bool LM_Phapi::m_initialized = false;
LM_Phapi theLM_Phapi;

// The table is borrowed, not owned. Registering another one leaves m_initialized and the cached
// addresses alone, so Initialize must run again to fetch addresses from it.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) { m_flashapi_p = api; }

// Without a table m_initialized stays clear, so a later call tries again. If the board-type raise
// returns, setup still completes with boardType 0, which SetFPGAAccessWS refuses.
void LM_Phapi::Initialize() {
  if (m_flashapi_p == nullptr) {
    ExceptionThrow(LM_ERR_ASSERT, __LINE__, kFile, "LM_Phapi used before a host table was registered");
    return;
  }
  FlashProgAPI* api = m_flashapi_p;
  dutReg = IoPtr<uint16_t>(api->FPGARegAddrGet(kSelDut));
  ctrlReg = IoPtr<uint16_t>(api->FPGARegAddrGet(kSelCtrl));
  nandModeReg = IoPtr<uint16_t>(api->FPGARegAddrGet(kSelNandMode));
  fpgaVersionReg = IoPtr<uint16_t>(api->FPGARegAddrGet(kSelFpgaVersion));
  // The host is not asked for this one: it sits at offset 0x000C of the 64 KB block holding the
  // DUT register, so dutReg must be fetched first.
  scopeReg = IoPtr<uint16_t>((dutReg.Address() & ~uintptr_t{0xFFFF}) | 0x000C);
  singleSktBase = api->SingleSocketBaseGet();
  gangSktBase = api->HostValue14Get();
  hostValue15 = api->HostValue15Get();
  hostValue16 = api->HostValue16Get();
  oscEnableReg = IoPtr<uint32_t>(api->FPGARegAddrGet(kSelOscEnable));
  oscFreqReg = IoPtr<uint32_t>(api->FPGARegAddrGet(kSelOscFreq));

  const uint32_t immr = ImmrBase();
  // The chip select whose base matches the FPGA tells the board type, with bank 3 tried before
  // bank 0. The wait states found now are what SetFPGAAccessWS(-1) later restores, so running this
  // again after changing them saves the changed value.
  if ((platform::RegRead32(immr + kBr3) & kBaseMatchMask) == kFpgaChipSelectBase) {
    boardType = 1;
    savedWaitStates = (platform::RegRead32(immr + kOr3) & kWaitStateBits) >> kWaitStateShift;
  } else if ((platform::RegRead32(immr + kBr0) & kBaseMatchMask) == kFpgaChipSelectBase) {
    boardType = 2;
    savedWaitStates = (platform::RegRead32(immr + kOr0) & kWaitStateBits) >> kWaitStateShift;
  } else {
    boardType = 0;
    ExceptionThrow(LM_ERR_BOARD_TYPE, __LINE__, kFile, "unable to determine Controller Board type");
  }

  uint32_t value = 0;
  // When the lookup returns 0 the flag keeps its earlier value.
  if (api->SFValueGet("Debug Messages in Eventlog", &value) != 0) debugToEventLog = value != 0 ? 1 : 0;
  m_initialized = true;
}

unsigned short LM_Phapi::ActiveDUTMaskGet() {
  return static_cast<unsigned short>((*dutReg & kDutMaskBits) >> kDutMaskShift);
}

// Example: DUT mask 0x3 (DUT1 and DUT2) gives 0xC, sockets 4 and 3.
unsigned short LM_Phapi::ActiveSocketMaskGet() {
  const unsigned dut = ActiveDUTMaskGet();
  unsigned socket = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (dut & (1u << (3 - i))) socket |= 1u << i;
  }
  return static_cast<unsigned short>(socket);
}

// The DUT number, 1 to 4, is stored in gang mode too; the result tells whether single-socket mode
// is on.
bool LM_Phapi::ActiveReadDUTGet(unsigned short* dut) {
  *dut = static_cast<unsigned short>(((*dutReg & kDutReadIndexBits) >> kDutReadIndexShift) + 1);
  return (*ctrlReg & kCtrlSingleSocket) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(unsigned short* skt) {
  unsigned short dut = 0;
  const bool single = ActiveReadDUTGet(&dut);
  *skt = static_cast<unsigned short>(5 - dut);
  return single;
}

// Mask 0 is accepted and disables every DUT. The read index bits are left as they were.
void LM_Phapi::SetGangSktMode(unsigned short mask) {
  if (mask > 15) {
    ExceptionThrow(LM_ERR_BAD_ARGUMENT, __LINE__, kFile, "SetGangSktMode: DUT mask above 15");
    return;
  }
  *ctrlReg &= static_cast<uint16_t>(~kCtrlSingleSocket);
  const uint16_t keep = static_cast<uint16_t>(*dutReg & ~kDutMaskBits);
  *dutReg = static_cast<uint16_t>(keep | (mask << kDutMaskShift));
}

void LM_Phapi::SetSingleSktMode(unsigned short dut) {
  if (dut > 4) {
    ExceptionThrow(LM_ERR_BAD_ARGUMENT, __LINE__, kFile, "SetSingleSktMode: DUT above 4");
    return;
  }
  *ctrlReg |= kCtrlSingleSocket;
  uint16_t value = static_cast<uint16_t>(*dutReg & ~(kDutMaskBits | kDutReadIndexBits));
  if (dut >= 1) {
    // DUT3 gives index 2 << 8 = 0x0200 and enable bit 1 << 14 = 0x4000, together 0x4200. DUT 0
    // skips this and leaves no DUT enabled.
    value = static_cast<uint16_t>(value | ((dut - 1) << kDutReadIndexShift) | (1u << (11 + dut)));
  }
  *dutReg = value;
}

void LM_Phapi::EnableHWByteSwap(bool on) { SetBits(dutReg, kDutByteSwap, on); }

void LM_Phapi::SetNandLegacyMode(bool on) { SetBits(nandModeReg, kNandLegacy, on); }

// The bit's sense depends on byte swapping: with swap on, a set bit means shift on; with swap off,
// it means shift off. Set the byte swap first, since changing it later does not update this bit.
void LM_Phapi::EnableAddressShift(bool on) {
  const bool swapped = (*dutReg & kDutByteSwap) != 0;
  SetBits(nandModeReg, kNandAddressShift, swapped ? on : !on);
}

// Mode 1 sets only the 32-bit shift, mode 0 only the address shift, and other modes leave both
// clear. The address shift bit is also EnableAddressShift's, so the later call wins.
void LM_Phapi::Set32BitAddressShift(int mode) {
  uint16_t value = static_cast<uint16_t>(*nandModeReg & ~(kNand32BitShift | kNandAddressShift));
  if (mode == 1) value |= kNand32BitShift;
  if (mode == 0) value |= kNandAddressShift;
  *nandModeReg = value;
}

void LM_Phapi::SetGNGWSBit(bool on) { SetBits(ctrlReg, kCtrlGngWaitState, on); }

// The output is switched on last and off first, so it is enabled only while the oscillator runs
// with its frequency set. freq is ignored when switching off.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq) {
  if (on) {
    *oscEnableReg &= ~kOscDisabled;
    const uint32_t keep = *oscFreqReg & ~kOscFreqBits;
    *oscFreqReg = keep | ((static_cast<uint32_t>(freq) << kOscFreqShift) & kOscFreqBits);
    *ctrlReg |= kCtrlOscOutput;
  } else {
    *ctrlReg &= static_cast<uint16_t>(~kCtrlOscOutput);
    *oscEnableReg |= kOscDisabled;
  }
}

void LM_Phapi::ScopePinSet(bool on) { SetBits(scopeReg, kScopePin, on); }

unsigned short LM_Phapi::FPGAVerGet() { return *fpgaVersionReg; }

void LM_Phapi::SetFPGAAccessWS(int ws) {
  if (boardType == 0) {
    ExceptionThrow(LM_ERR_BOARD_TYPE, __LINE__, kFile, "unknown Controller Board type");
    return;
  }
  // -1 asks for the value Initialize saved. The field has four bits, hence the 0 to 15 limit; 3 is
  // written as 0x30.
  const int value = ws == -1 ? static_cast<int>(savedWaitStates) : ws;
  if (value < 0 || value > 15) {
    ExceptionThrow(LM_ERR_BAD_ARGUMENT, __LINE__, kFile, "SetFPGAAccessWS: wait states out of range");
    return;
  }
  const uint32_t reg = ImmrBase() + (boardType == 1 ? kOr3 : kOr0);
  const uint32_t keep = platform::RegRead32(reg) & ~kWaitStateBits;
  platform::RegWrite32(reg, keep | (static_cast<uint32_t>(value) << kWaitStateShift));
}

uintptr_t LM_Phapi::SingleSktBaseAddrGet() { return singleSktBase; }
uintptr_t LM_Phapi::GangSktBaseAddrGet() { return gangSktBase; }

// A wrap shows only as a reading below the previous one, so calls must come at least once per 2^32
// microseconds, about 71 minutes. Each wrap adds 2^32 / 1000 = 4294967 ms: one wrap and a reading
// of 5000 give 5 + 4294967 = 4294972.
uint32_t LM_Phapi::ClockMS() {
  const uint32_t now = platform::SystemClockGet();
  if (now < clockLast) ++clockWraps;
  clockLast = now;
  return now / 1000 + clockWraps * 4294967u;
}

void LM_Phapi::ModuleReset() {
  m_flashapi_p = nullptr;
  m_initialized = false;
  // Assigning a fresh object resets the cached addresses and board data but not the static
  // members, which is why those are cleared separately. No hardware register is written.
  theLM_Phapi = LM_Phapi();
  clockLast = 0;
  clockWraps = 0;
  LmAllocatorReset();
  LmLeakRecordsReset();
  LmTextBufferReset();
}

namespace {
// Tests the flag on every call, so the first use after ModuleReset initialises again.
LM_Phapi& Ready() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi;
}
}  // namespace

unsigned short ActiveSocketMaskGet() { return Ready().ActiveSocketMaskGet(); }
unsigned short ActiveDUTMaskGet() { return Ready().ActiveDUTMaskGet(); }
void ScopePinSet(bool on) { Ready().ScopePinSet(on); }
uintptr_t SingleSktBaseAddrGet() { return Ready().SingleSktBaseAddrGet(); }
uintptr_t GangSktBaseAddrGet() { return Ready().GangSktBaseAddrGet(); }
