// The module's single wrapper over the host's service table and the
// programmer's own registers, with the static buffer allocator.
//
// Every free function below initialises the global `theLM_Phapi` on first
// use (which needs a registered host table).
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

  static uint32_t ClockMS();

  // Raises through the host when a table is registered, else prints
  // "Error at ..." on the debug output and returns.
  static void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

  // Static buffer allocator: last-in-first-out blocks of a 14,336-byte buffer.
  static void* AlignedBufGet(unsigned size);
  static void AlignedBufFree(void* p);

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
