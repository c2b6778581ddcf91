// Driver of the programmer's FPGA NAND controller.
//
// One object per engine object, placed in the static buffer (CreateObj /
// DeleteObj). Initialize fetches every register address from the host,
// reads the FPGA version and, on an accelerated FPGA (one with the page
// state machine), runs the register and block-RAM self-tests.
//
// Register map (block base = the selector-4 address with its low 16 bits
// cleared; DUT n is the FPGA's numbering 0..3):
//
//   register                    where                       width
//   single-socket data port     host SingleSocketBaseGet     16
//   gang data port              host HostValue14Get          16
//   compare value port          host HostValue15Get          16
//   compare mask register       host HostValue16Get          16
//   address-line register       selector 4                   32  bit n = line An
//   per-DUT write data          selectors 0..3               16
//   per-DUT read data           selectors 13..16             16
//   per-DUT data enable         selector 7                   16
//   selector-26 register        selector 26                  16  0x100 legacy,
//                                                                0x008 per-socket compare
//   pin mode register           selector 21                  16
//   bus control register        selector 8                   32
//   bus mode register           selector 9                   16
//   extended pin configuration  selector 5                   16
//   FPGA version                selector 12                  32  version 0-15, revision 24-31
//   state machine control       base + 0x80                  32
//   configuration word          base + 0x84                  32
//   length / buffer start       base + 0x88                  32
//   compare result              base + 0x8C                  32
//   switch masks 1..3           base + 0x90, 0x94, 0x98      32
//   pin options                 base + 0xA0                  32
//   bit errors (4 bits/DUT)     base + 0xA4                  32
//   extended pins               base + 0xA8                  32
//   busy-wait delay (48 MHz)    base + 0xAC                  32
//   first page buffer           base + 0x10000               2048 words
//   address slots               base + 0x12000               2 x 8 words
//   second page buffer          base + 0x14000               2048 words (revision 4+)
//
// Every register access is one access of the register's width through the
// register seam, in program order. Errors are raised through the host's
// ErrorRaise (file name "NANDAPI") and do not return.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"
#include "NandPins.h"
#include "platform/regs.h"

// State-machine configuration, filled by the engine.
struct NAND_API_PARMS {
  uint32_t PageSize;         // page length in bus units, main plus spare
  uint32_t NumAddrBytes;     // address cycles of a page address: 3, 4 or 5
  uint32_t DataWidth;        // bus width in bits: 8 or 16
  uint32_t WaitStates;       // FPGA wait states; bits 0-2 are used
  bool TwoByteReadCmd;       // the read command has a second command byte
  uint32_t uSdelayBusyPoll;  // delay before the ready/busy poll, microseconds
};

// The address-line register bit of line An (pin 160 + n), or 0 for any
// other pin.
uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
 public:
  // Poll budgets of the two result operations (reads of the control
  // register).
  static constexpr uint32_t kProgResultPolls = 1000001;
  static constexpr uint32_t kVerResultPolls = 100001;
  static constexpr unsigned kPatternCount = 11;

  // Takes a block of the object's size from the static buffer
  // (LM_Phapi::AlignedBufGet, which raises 31 when it is full) and
  // constructs the driver there.
  static NANDHardwareAPI* CreateObj();
  // Destroys the driver (restoring the hardware) and gives its block back;
  // the driver must be the most recent block of the static buffer.
  void DeleteObj();

  // All members zero, version 12. Initialize must run before anything else.
  NANDHardwareAPI();
  // Restores the hardware (RestoreHWDefaults), which may raise.
  virtual ~NANDHardwareAPI() noexcept(false);

  // ---- Initialisation and FPGA detection ----

  // Stores api and legacyMode; returns 1 (fetching nothing) when api is
  // null. Fetches every register address, reads and logs the FPGA version
  // and revision, classifies it (below 8: error 553; accelerated with
  // revision below 3: error 32) and, on an accelerated FPGA, runs
  // FPGARegisterTest (which runs FPGATest_BRAM). Returns 0.
  int Initialize(FlashProgAPI* api, bool legacyMode);
  // The accelerated FPGA with its page state machine is present and usable.
  bool SpeedUpInstalled() const;
  // Accelerated FPGA of revision 5 or later (the extended pins exist).
  bool IsDUTSpecificCESupported() const;
  // Zeroes the state-machine configuration registers, clears the state
  // machine and (revision 5+) disables the extended pins; error 32 when a
  // register does not read back 0. Only on an accelerated FPGA.
  void SetFPGADefaults();
  // Legacy mode off, FPGA access wait states restored, host slot 26 with 0,
  // bit 8 of the selector-26 register cleared; on an accelerated FPGA the
  // switch masks reset and the state machine cleared.
  void RestoreHWDefaults();
  // Raises code/text through the host's ErrorRaise. Does not return.
  [[noreturn]] void ExceptionThrow(unsigned code, unsigned short line, const char* file,
                                   const char* text);

  // ---- Pins and bus cycles ----

  // Legacy mode with pin 8: level 0 clears the active DUTs' chip-enable
  // bits (address-line bits 0-3), level 1 sets all four, any other level
  // raises 553. Otherwise the host's pin service (HostSlot06) drives it.
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  // Assigns the device's control pins, programs the pin registers and
  // masks for them (errors 32/33 for pins the mode does not accept),
  // registers them with the host's pin driver and leaves CLE and ALE low.
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  // Raise or lower CLE / ALE in the address-line register.
  void SetCLE(bool on);
  void SetALE(bool on);
  // One address-latch cycle in which DUT n receives values[n] (n = 0..3).
  // Leaves the per-DUT write data at 0 and the data enable as it was.
  void AddrWriteSet(const uint16_t* values);
  // Legacy mode only: one data cycle that writes value (drive) or reads and
  // drops a value (not drive), with bit 6 of the bus control register
  // raised around it and bit 6 of the address-line register set.
  void SetDataPins(uint16_t value, bool drive);
  // One data-write cycle on every enabled DUT per unit, in buffer order
  // (a byte is written as 0..255).
  void DataWriteBuff8(const uint8_t* buffer, uint32_t length);
  void DataWriteBuff16(const uint16_t* buffer, uint32_t length);
  // One read-compare cycle per unit against the unit; returns the OR of the
  // per-DUT mismatch flags (bit n: DUT n differed at least once).
  uint16_t DataCompareBuff8(const uint8_t* buffer, uint32_t length);
  uint16_t DataCompareBuff16(const uint16_t* buffer, uint32_t length);
  // Counting form: per DUT, the number of differing bits (low 8 bits for the
  // byte form, 16 for the word form) is summed while it is not above
  // allowed; when it first exceeds allowed, results[n] (if results is not
  // null) gets unit index | count << 24. Returns the DUTs that exceeded.
  uint16_t DataCompareBuff8(const uint8_t* buffer, uint32_t length, int allowed,
                            uint32_t* results);
  uint16_t DataCompareBuff16(const uint16_t* buffer, uint32_t length, int allowed,
                             uint32_t* results);
  // Copies length bytes, rounded up to a multiple of 4, one 32-bit word at
  // a time into the first or the second page buffer. Word k is made of
  // source bytes 4k..4k+3, the first byte most significant, on every
  // machine; so bus unit n of a 16-bit page is bytes 2n (upper) and 2n+1.
  // The source must be readable for the rounded length.
  void CopyData2BRAM(const uint8_t* source, bool second, uint32_t length);
  // Revision 5+ only (else 32): sets (level 1) or clears (level 0) the DUTs
  // of mask in the extended pin group of pin 225..228, 8/4 or 26; other
  // pins or levels raise 39.
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t mask);
  // Revision 5+ only (else 32): true drives every present extended pin high
  // on all DUTs and enables them; false disables them.
  void ExtPinEnable(bool enable);

  // ---- Page state machine (accelerated FPGA) ----

  // Writes and verifies the configuration word and the page length (error
  // 32 on an unsupported width or a register that does not read back),
  // sets the data switch mask and the second buffer's start, and the
  // busy-poll delay where the FPGA has the register.
  void SM_InitNandParameters(const NAND_API_PARMS* parms);
  // Resets the state machine for one timer tick; error 32 when it stays
  // busy or its control, compare-result or bit-error register is not 0.
  void SM_Clear();
  // Hands the data lines and control pins to the state machine, or back.
  void SM_SetSwitchMask();
  void SM_ResetSwitchMask();
  // Sets or clears interleaved verify (read-back after each program).
  void SM_SetInterleavedVerify(bool on);
  // Five address-cycle words (byte n of each word for DUT n) into slot 0
  // or slot 1.
  void SM_SetNandAddr(const uint32_t* words, bool second);
  // Starts a page program of length bus units from buffer 0 or 1 (address
  // from the slot of the same number).
  void SM_DataWriteBuff8(uint32_t length, bool second);
  // Starts a page compare; first selects the first-of-run command. Returns 0.
  int SM_DataCompareBuff8(uint32_t length, bool second, bool first);
  // Polls until idle: 0 done; after kProgResultPolls reads 0xFF (state
  // machine busy or unexpected) or the busy DUT mask doubled into bits 4-7,
  // with the state machine reset.
  uint8_t SM_ProgData_GetResult();
  // Polls until idle and ORs in the compare result: 0 all equal; after
  // kVerResultPolls reads the time-out value as above, state machine reset.
  // A compare result above 8 bits raises 32.
  uint8_t SM_VerData_GetResult();

  // ---- Self-tests (run by Initialize on an accelerated FPGA) ----

  // Pattern test of seven read/write registers, restoring them; error 32
  // "FPGARegisterTest failed - code k". Runs FPGATest_BRAM at its end.
  void FPGARegisterTest();
  // Counting and buffer-pattern tests of the page buffers and address
  // slots, clearing them afterwards; error 32 "FPGATest_BRAM failed - code
  // k", error 553 when the host gives no 16-KiB buffer.
  void FPGATest_BRAM();

  // The register test's pattern words; each pass adds 1 to each, and they
  // carry over to the next initialisation.
  static uint16_t s_testPatterns[kPatternCount];

  // ---- Members, in declaration order ----
  IoPtr<uint16_t> m_SINGLE_DATA_REG;
  IoPtr<uint16_t> m_GANG_DATA_REG;
  IoPtr<uint16_t> m_COMPARE_REG;
  IoPtr<uint32_t> m_ADX_REG;
  IoPtr<uint16_t> m_DUT_DATA_REG[4];
  IoPtr<uint16_t> m_DUT_READ_REG[4];
  IoPtr<uint16_t> m_DUT_DATA_EN_REG;
  IoPtr<uint16_t> m_LEGACY_CTRL_REG;
  IoPtr<uint16_t> m_PIN_MODE_REG;
  IoPtr<uint32_t> m_BUS_CTRL_REG;
  IoPtr<uint16_t> m_BUS_MODE_REG;
  IoPtr<uint16_t> m_EXT_PIN_CFG_REG;
  IoPtr<uint32_t> m_EXT_PIN_REG;
  IoPtr<uint32_t> m_BRAM_A;
  IoPtr<uint32_t> m_BRAM_ADDR;
  IoPtr<uint32_t> m_BRAM_C;
  IoPtr<uint32_t> m_SM_CTRL_REG;
  IoPtr<uint32_t> m_SM_COUNT_REG;
  IoPtr<uint32_t> m_SM_START_ADDR_REG;
  IoPtr<uint32_t> m_SM_SWITCH_REG[3];
  IoPtr<uint32_t> m_SM_PIN_OPT_REG;
  IoPtr<uint32_t> m_SM_COMP_Q_REG;
  IoPtr<uint32_t> m_SM_BITERR_REG;
  IoPtr<uint32_t> m_SM_BUSYWAIT_REG;
  // Switch mask words 1..3 at index 0..2: the data mask (0xFF or 0xFFFF),
  // the accelerated pin word and the standard OE/WE word.
  uint32_t m_switchMask[3];
  uint32_t m_aleMask;
  uint32_t m_cleMask;
  // Start of the second page buffer in bus units, as the state machine
  // counts it.
  uint32_t m_bramSecondStart;
  FlashProgAPI* m_api_p;
  bool m_legacyMode;
  bool m_speedUp;
  uint16_t m_fpgaVersion;
  uint8_t m_fpgaRevision;
  PIN_NAME_E m_pinCE;
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;

 private:
  uint32_t SecondBufferWord(uint32_t length, bool second) const;
  uint8_t TimeoutResult(uint32_t status, const char* who);
  void SM_Reset();
  bool HasSecondBram() const;
};
