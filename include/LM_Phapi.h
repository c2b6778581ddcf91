// The module's single wrapper over the host's service table and the
// programmer's own registers, with the static buffer allocator.
//
// Every free function below initialises the global `theLM_Phapi` on first
// use (which needs a registered host table). The register operations act
// on the addresses fetched by Initialize; callers run Initialize first
// when m_initialized is clear.
//
// Sockets and DUTs: the DUT register's mask has DUT1 in bit 12 .. DUT4 in
// bit 15; the socket mask is that 4-bit mask reversed (socket bit i = DUT
// bit 3 - i) and socket number = 5 - DUT number.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "platform/regs.h"

// Error codes raised through FlashProgAPI::ErrorRaise.
enum LM_ERROR_E : uint32_t {
  LM_ERR_ALLOC = 31,
  LM_ERR_ASSERT = 32,
  LM_ERR_NOT_SUPPORTED = 33,
  LM_ERR_BOARD_TYPE = 37,
  LM_ERR_BAD_ARGUMENT = 39,
  LM_ERR_OUT_OF_RANGE = 40,
  LM_ERR_IMAGE_TOO_LARGE = 41,
  LM_ERR_HARDWARE = 552,
  LM_ERR_CONFIG = 553,
};

class LM_Phapi {
 public:
  // Stores the host table; nothing else works before this.
  static void LMRegisterAPI(FlashProgAPI* api);

  // Fetches the register addresses from the host, finds the controller
  // board (error 37 when neither board answers), reads "Debug Messages in
  // Eventlog" and sets m_initialized.
  void Initialize();

  unsigned short ActiveDUTMaskGet();
  unsigned short ActiveSocketMaskGet();
  bool ActiveReadDUTGet(unsigned short* dut);
  bool ActiveReadSocketGet(unsigned short* skt);
  void SetGangSktMode(unsigned short mask);
  void SetSingleSktMode(unsigned short dut);
  void EnableHWByteSwap(bool on);
  void SetNandLegacyMode(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int mode);
  void SetGNGWSBit(bool on);
  void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq);
  void ScopePinSet(bool on);
  unsigned short FPGAVerGet();
  void SetFPGAAccessWS(int ws);
  uintptr_t SingleSktBaseAddrGet();
  uintptr_t GangSktBaseAddrGet();

  // Milliseconds from the microsecond system clock, counting its wraps.
  static uint32_t ClockMS();

  // Raises through the host when a table is registered, else prints
  // "Error at ..." on the debug output and returns.
  static void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

  // Static buffer allocator: last-in-first-out blocks of a 14,336-byte
  // buffer, at most 13 outstanding. Blocks start and end on kQbAlign
  // boundaries (4 bytes on the target; the pointer size where that is
  // larger, so that objects placed there are aligned). Errors are code 31;
  // when no host table ends the call, the result is null.
  static void* AlignedBufGet(unsigned size);
  // Gives back the most recent block; p is not examined.
  static void AlignedBufFree(void* p);

  static constexpr uint32_t kQbHeapSize = 14336;
  static constexpr uint32_t kQbMaxBlocks = 13;
  static constexpr uint32_t kQbAlign = alignof(void*) > 4 ? alignof(void*) : 4;
  // Start of the buffer and the number of blocks outstanding.
  static uintptr_t QbHeapStart();
  static uint32_t QbBlocksOutstanding();

  // Puts every static of the module that lives as long as the module (host
  // table, wrapper state, allocator, clock, leak records) back to its
  // state at load, as a fresh load of the module has it.
  static void ModuleReset();

  static FlashProgAPI* m_flashapi_p;
  static bool m_initialized;

  uint32_t savedWaitStates = 8;
  uint32_t boardType = 0;
  IoPtr<uint16_t> dutReg;
  IoPtr<uint16_t> ctrlReg;
  IoPtr<uint32_t> oscEnableReg;
  IoPtr<uint32_t> oscFreqReg;
  IoPtr<uint16_t> nandModeReg;
  IoPtr<uint16_t> fpgaVersionReg;
  IoPtr<uint16_t> scopeReg;
  uintptr_t singleSktBase = 0;
  uintptr_t gangSktBase = 0;
  uintptr_t hostValue15 = 0;
  uintptr_t hostValue16 = 0;
  uint8_t debugToEventLog = 0;
};

extern LM_Phapi theLM_Phapi;

void Post2EvtLog(const char* text);
int vn_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text);
int SysEvtChk();
void AddMallocInfo(void* p, unsigned line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();

unsigned short ActiveSocketMaskGet();
unsigned short ActiveDUTMaskGet();
void ScopePinSet(bool on);
uintptr_t SingleSktBaseAddrGet();
uintptr_t GangSktBaseAddrGet();
