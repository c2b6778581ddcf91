// The engine object: construction from the device tables, destruction, the
// driver's parameter record and the small helpers every engine file uses.
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char kFile[] = "StdNand.cpp";

// Device numbers of the older adapters: the engine drives them in legacy
// NAND mode.
constexpr uint32_t kSpecialDevices[] = {54,  55,  81,  84,  85,  94,  132, 154,
                                        170, 292, 301, 327, 402, 426, 507, 646,
                                        674, 698, 718, 734, 812, 899, 2125};

bool IsSpecialDevice(uint32_t algoNumber) {
  for (uint32_t n : kSpecialDevices) {
    if (n == algoNumber) return true;
  }
  return false;
}

// The adapter K719 (device 54) needs the SE pin on A9.
constexpr uint32_t kAdapterK719Device = 54;
constexpr uint32_t kPinA9 = 169;

// Fixed pins of the pinless form on a special device: CE, WE, OE, ALE, CLE.
constexpr uint32_t kLegacyPins[5] = {8, 166, 167, 165, 164};

}  // namespace

// ---------------------------------------------------------------------------
// Placement

void* StdNand::operator new(size_t, void* where) { return where; }
// Counterpart of the placement form above, which the language calls if the constructor throws. It
// frees nothing, since the storage comes from LM_Phapi::AlignedBufGet.
void StdNand::operator delete(void*, void*) {}
// A delete expression on an engine therefore runs the destructor and leaves the storage itself
// untouched.
void StdNand::operator delete(void*) {}

// ---------------------------------------------------------------------------
// Construction

StdNand::StdNand(const Tables& t, const StdNandParamsPins& p)
    : FlashAlg64(t.parms, t.pins, t.sects) {
  algoType = t.type;
  devSectorGroups = t.groups;
  devParms64 = t.parms64;

  m_bb_mgr_p = nullptr;
  m_nandapi_p = nullptr;
  m_AleStyle = p.aleStyle;
  m_DevBlocks = p.devBlocks;
  m_ImageBlocks = p.imageBlocks;
  m_BlkBadMax = p.blkBadMax;
  m_DieAvailStart = t.dieAvailStart;
  m_DieImageStart = t.dieImageStart;
  m_WholeAvailMax = t.wholeAvailMax;
  m_DieAvailEnd = t.dieAvailEnd;
  m_DieImageEnd = t.dieImageEnd;
  m_BlockOffset = p.blockOffset;
  m_pOTPInfo = t.otp;
  m_PagesPerBlock = p.pagesPerBlock;
  m_PageMainWords = p.pageMainWords;
  m_PageSpareWords = p.pageSpareWords;
  // Page sizes stay 0 until CtorInit works them out from the word counts above.
  m_PageWords = 0;
  m_PageBytes = 0;
  m_read_timeout = p.progTimeout;
  m_reset_timeout = p.resetTimeout;
  m_WaitStates = p.waitStates[1];
  m_ErrorBitsAllowed = 0;
  // Index 0 is chip enable, which CE relies on; the four control pins follow in the order of the
  // parameter record.
  m_Pins[0] = p.pinCE;
  for (int i = 0; i < 4; ++i) m_Pins[i + 1] = p.ctrlPins[i];
  m_pinSE = p.pinSE;
  m_pBBSchemeSFName = p.bbSchemeSFName;
  m_DefaultBBMarkMask = 0;
  m_ReadyBitMask = nandcmd::kStatusReady;
  // Must be set before CtorInit, which uses the width for the bad-mark defaults and the page size
  // in bytes.
  m_DataWidth = ParmsDataWidth();
  m_BadBlkmarkOffset = 0;
  m_BBMarkCompMask = 0;
  m_VerifyInterval = 1;
  m_bUse8BitBadBlockMarking = t.use8BitMarking;
  m_bSpecialDevice = false;
  m_bCheckBBMarkInDataFile = false;
  m_bInitialized = false;
  m_bVerifyAfterProgram = false;
  m_bResetBeforeProgram = false;
  m_bResetBeforeRead = false;
  m_bForceOTPBlankCheck = false;
  m_bDeviceRead = false;
  m_bStdProgramDone = false;
  m_bFollowingPageCompare = false;
  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  for (uintptr_t& r : m_FpgaReg) r = 0;
  m_BlocksToMarkBadState = 2;
  m_pMarkBlk = nullptr;
  m_pMarkPage = nullptr;
  m_pMarkData = nullptr;
  m_MarkCount = 0;
  m_pPendingBadBlockInfo = nullptr;
  m_DutState = 0;
  m_pDieInfo = t.dies;
  m_FirstCallFlags = 0;
  m_BBHandlingType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_bSkipFreePages = false;
  m_bSkipLastFreeSpace = false;
  m_uSdelayBusyPoll = 0;
  m_BBMarkStyle = 0;
  m_BBDetection = 0;
  m_pPreProgBlocks = nullptr;
  m_ChipECC = 0xF0;
  m_bSafetyIDCheckOff = false;
  // The die table passed in stays the caller's. While this is false the destructor drops the
  // pointer without deleting it.
  m_bOwnDieInfo = false;
  m_ExpectedDeviceId = DeviceId();
  m_OutOfDeviceDuts = 0;
  m_bByteLaneSwap = false;

  // Runs last because it derives further values from the fields filled above.
  CtorInit();
}

// Second half of construction: turns the device record's flags and bad-mark word into working
// settings and allocates the mark tables. It reads m_DataWidth, the page word counts and
// m_bUse8BitBadBlockMarking, so those must already be set.
void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  // Sets the top bit on top of the type from the tables; AlgoTypeGet keeps just the low 16 bits,
  // so its callers do not see this mark.
  algoType |= 0x80000000u;

  m_BBMarkStyle = 0;
  m_BBDetection = 0;
  m_BBHandlingType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_pPreProgBlocks = nullptr;
  m_bSafetyIDCheckOff = false;
  m_ChipECC = 0xF0;

  // Mark position and resting compare mask from the bad-mark word.
  const uint32_t markWord = BBMarkSpec();
  // An offset given in the word wins over the defaults. Without one, an 8-bit device gets offset 5
  // whatever the marking flag says; for other widths the flag chooses between 2 and 0. The default
  // mask depends on the width alone: 0xFF00 for 8 bits, otherwise 0.
  if (markWord & bb_mark_spec::kOffsetGiven) {
    m_DefaultBBMarkMask = (m_DataWidth == 8) ? 0xFF00 : 0;
    m_BadBlkmarkOffset = static_cast<uint8_t>(markWord & bb_mark_spec::kOffsetField);
  } else if (m_DataWidth == 8) {
    m_DefaultBBMarkMask = 0xFF00;
    m_BadBlkmarkOffset = 5;
  } else if (m_bUse8BitBadBlockMarking) {
    m_DefaultBBMarkMask = 0;
    m_BadBlkmarkOffset = 2;
  } else {
    m_DefaultBBMarkMask = 0;
    m_BadBlkmarkOffset = 0;
  }

  m_bResetBeforeProgram = (AlgFlags() & alg_flags::kResetBeforeProgram) != 0;
  m_bResetBeforeRead = (AlgFlags() & alg_flags::kResetBeforeRead) != 0;
  m_bSpecialDevice = IsSpecialDevice(AlgoNumber());

  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  m_ErrorBitsAllowed = 0;
  // Null when the heap has none: Initialize refuses to go on then.
  m_pMarkBlk = new (std::nothrow) int[4]();
  m_pMarkPage = new (std::nothrow) uint32_t*[4]();
  // The sum must come before the byte count: 1024 + 32 words of 16 bits give 1056 words and 2112
  // bytes, and 2048 + 64 words of 8 bits also give 2112 bytes.
  m_PageWords = m_PageMainWords + m_PageSpareWords;
  m_PageBytes = m_PageWords * m_DataWidth / 8;
  m_pPendingBadBlockInfo = nullptr;
  m_uSdelayBusyPoll = 0;
  m_bFollowingPageCompare = false;
}

// The tables are checked before the block is taken: the factory runs before
// the host table exists, so a refusal may only print (and the caller then
// gets no object) instead of ending the call.
StdNand* StdNand::Build(const Tables& t, const StdNandParamsPins& params) {
  const uint32_t algo = t.parms->m_algoNumber;
  // The pin rule binds this one adapter; other device numbers pass with any SE pin.
  if (algo == kAdapterK719Device && params.pinSE != kPinA9) {
    LM_Phapi::ExceptionThrow(LM_ERR_HARDWARE, __LINE__, kFile, "m_pinSE must be A9 on adapter K719");
    return nullptr;
  }
  // Storage is requested only after the check has passed, so a refusal leaves no block taken.
  // Callers must be ready for null both on a refusal and when no buffer is available.
  void* where = LM_Phapi::AlignedBufGet(sizeof(StdNand));
  if (where == nullptr) return nullptr;
  return new (where) StdNand(t, params);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParams* params, bool use8BitMarking) {
  // Starts zeroed, so whatever the pinless record does not supply, such as the block offset and
  // wait states, stays 0. Both parms and params are read without a null check and must be valid.
  StdNandParamsPins full{};
  full.devBlocks = params->devBlocks;
  full.imageBlocks = params->imageBlocks;
  full.pagesPerBlock = params->pagesPerBlock;
  full.blkBadMax = params->blkBadMax;
  full.pageMainWords = params->pageMainWords;
  full.pageSpareWords = params->pageSpareWords;
  full.aleStyle = params->aleStyle;
  full.progTimeout = params->progTimeout;
  full.resetTimeout = params->resetTimeout;
  // Other devices are refused because the pins filled in below are fixed and would not match their
  // wiring.
  if (!IsSpecialDevice(parms->m_algoNumber)) {
    LM_Phapi::ExceptionThrow(LM_ERR_HARDWARE, __LINE__, kFile,
                             "Obsolete ctor used; please use Parameterset with Pins");
    return nullptr;
  }
  // The pinless form only serves the legacy adapters: their fixed pins.
  full.pinCE = kLegacyPins[0];
  // Shifted by one because entry 0 of the fixed pins is CE, which has a field of its own:
  // ctrlPins[0] takes 166 and ctrlPins[3] takes 164.
  for (int i = 0; i < 4; ++i) full.ctrlPins[i] = kLegacyPins[i + 1];
  full.pinSE = kPinA9;
  // No sector groups, 64-bit record, OTP data or die table, and all die and device limits are 0.
  Tables t{parms, pins, sects, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND,
           nullptr, nullptr, 0, 0, 0, 0, 0, use8BitMarking};
  return Build(t, full);
}

// Short form for a device without OTP data or a die table: both go on as null to the full
// sector-table form.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, uint32_t dieAvailStart,
                            uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                            uint32_t wholeAvailMax, bool use8BitMarking) {
  return CreateObj(parms, pins, sects, params, nullptr, nullptr, dieAvailStart, dieImageStart,
                   dieAvailEnd, dieImageEnd, wholeAvailMax, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, uint32_t dieAvailStart,
                            uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                            uint32_t wholeAvailMax, bool use8BitMarking) {
  return CreateObj(parms, pins, sects, params, otp, nullptr, dieAvailStart, dieImageStart,
                   dieAvailEnd, dieImageEnd, wholeAvailMax, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            uint32_t dieAvailStart, uint32_t dieImageStart, uint32_t dieAvailEnd,
                            uint32_t dieImageEnd, uint32_t wholeAvailMax, bool use8BitMarking) {
  // Uses the sector table, so the group and 64-bit parameter pointers stay null and the type is
  // fixed to standard NAND.
  Tables t{parms, pins, sects, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_STDNAND,
           otp, dies, dieAvailStart, dieImageStart, dieAvailEnd, dieImageEnd, wholeAvailMax,
           use8BitMarking};
  return Build(t, *params);
}

// Form for devices described by sector groups: these replace the sector table, the limits are 64
// bits wide, and the caller chooses the algorithm type that AlgoTypeGet later reports.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            uint64_t dieAvailStart, uint64_t dieImageStart, uint64_t dieAvailEnd,
                            uint64_t dieImageEnd, uint64_t wholeAvailMax, bool use8BitMarking) {
  Tables t{parms, pins, nullptr, groups, parms64, type, otp, dies, dieAvailStart, dieImageStart,
           dieAvailEnd, dieImageEnd, wholeAvailMax, use8BitMarking};
  return Build(t, *params);
}

// ---------------------------------------------------------------------------
// Destruction: the driver and the scheme give their static blocks back;
// every host and heap buffer the engine took is returned.

StdNand::~StdNand() {
  dbgprintf("StdNand dtor\n");
  // Both helpers may still be null, as the constructor leaves them, if the engine is destroyed
  // before they were created. They go through their own DeleteObj rather than delete.
  if (m_nandapi_p != nullptr) {
    m_nandapi_p->DeleteObj();
    m_nandapi_p = nullptr;
  }
  if (m_bb_mgr_p != nullptr) {
    m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;
  }
  HostFree(m_PrimaryBadBlockInfo_p);
  HostFree(m_SecondaryBadBlockInfo_p);
  // Just forgotten, not freed: the OTP record came in through the tables.
  m_pOTPInfo = nullptr;
  HostFree(m_pMarkData);
  delete[] m_pMarkPage;
  m_pMarkPage = nullptr;
  delete[] m_pMarkBlk;
  m_pMarkBlk = nullptr;
  HostFree(m_pPageFreeStatus);
  HostFree(m_pBlockLastFreeSpaceBgnPage);
  HostFree(m_pPreProgBlocks);
  delete[] m_pPendingBadBlockInfo;
  m_pPendingBadBlockInfo = nullptr;
  // Deleted only if the engine made the table itself; one handed in through the tables is left
  // alone.
  if (m_bOwnDieInfo) delete[] m_pDieInfo;
  m_pDieInfo = nullptr;
  delete[] m_pUnitBuffer;
  m_pUnitBuffer = nullptr;
}

// ---------------------------------------------------------------------------
// Interface operations answered here

AlgorithmTypes::ALGO_TYPE_E StdNand::AlgoTypeGet() {
  return static_cast<AlgorithmTypes::ALGO_TYPE_E>(algoType & 0xFFFFu);
}

// Protect, VerifySecProt and ReadSecProt do no protection work of their own: each switches to die
// 0 and returns 0.
int StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
  // The driver gets the page size in words, main plus spare, not in bytes; CtorInit must have run
  // first.
  parms->PageSize = m_PageWords;
  const uint32_t cycles = stdnand::AddressCycles(m_AleStyle);
  // Zero cycles stands for an address style that is not known. Raise does not return, so the
  // driver is not handed a count of 0.
  if (cycles == 0) Raise(LM_ERR_HARDWARE, "m_AleStyle invalid");
  parms->NumAddrBytes = cycles;
  parms->DataWidth = m_DataWidth;
  parms->WaitStates = m_WaitStates;
  parms->TwoByteReadCmd = HasReadConfirm();
  parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

// ---------------------------------------------------------------------------
// Helpers

void StdNand::Raise(uint32_t code, const char* text, unsigned line, const char* file) const {
  // Cuts the directory off the file name: "stdnand/StdNand.cpp" is reported as "StdNand.cpp", and
  // a name without a slash is passed whole.
  const char* base = std::strrchr(file, '/');
  flashApi->ErrorRaise(code, line, base != nullptr ? base + 1 : file, text);
  // The host's raise never comes back; should it, nothing may go on.
  std::abort();
}

// Callers need no null check, since a failed allocation ends in Raise with their own text, line
// and file.
void* StdNand::HostAllocOrRaise(uint32_t bytes, const char* text, unsigned line, const char* file) {
  void* p = flashApi->HostMemAlloc(bytes);
  if (p == nullptr) Raise(LM_ERR_CONFIG, text, line, file);
  return p;
}

// Goes through m_nandapi_p, which is null after construction. This, CommandCycle and GangRead
// therefore need the driver to be in place.
void StdNand::CE(uint32_t level) {
  m_nandapi_p->PinSet(static_cast<PIN_NAME_E>(m_Pins[0]), static_cast<PIN_LEVEL_E>(level));
}

void StdNand::CommandCycle(uint8_t command) {
  // CLE has to be high while the byte is written, so that the chips latch it as a command, and low
  // again before address or data cycles follow. Command 0x70 goes out as 0x0070 on the 16-bit
  // port.
  m_nandapi_p->SetCLE(true);
  *m_nandapi_p->m_GANG_DATA_REG = static_cast<uint16_t>(command);
  m_nandapi_p->SetCLE(false);
}

void StdNand::CompareSet(uint16_t value, uint16_t mask) {
  *ComparePort() = value;
  *CompareMaskPort() = mask;
}

// Changes the mask alone; the compare value from the last CompareSet stays in force.
void StdNand::CompareMaskSet(uint16_t mask) { *CompareMaskPort() = mask; }

uint16_t StdNand::GangRead() { return *m_nandapi_p->m_GANG_DATA_REG; }

// The option field holds the number of dies less one, so 0 means one die and 1 means two.
uint32_t StdNand::NumDies() const { return ((DevOptions() >> dev_options::kDiesShift) & dev_options::kDiesField) + 1; }

void StdNand::Spin(uint32_t n) {
  // The volatile counter keeps the compiler from dropping the empty loop. n counts passes, not a
  // unit of time, so the delay depends on the processor's speed.
  for (volatile uint32_t i = 0; i < n; i = i + 1) {
  }
}

// ---------------------------------------------------------------------------
// Device record words

uint32_t StdNand::AlgoNumber() const { return devParms->m_algoNumber; }
uint32_t StdNand::ApiFlags() const { return devParms->m_apiFlags; }
uint32_t StdNand::AlgFlags() const { return devParms->m_algFlags; }
uint32_t StdNand::DevOptions() const { return devParms->m_devOptions; }
uint16_t StdNand::MakerId() const {
  // High byte first: bytes 0x12 and 0x34 at positions 2 and 3 give 0x1234.
  return static_cast<uint16_t>(devParms->m_mfgId[2] << 8 | devParms->m_mfgId[3]);
}
uint16_t StdNand::DeviceId() const { return devParms->m_deviceId; }
uint8_t StdNand::ParmsDataWidth() const { return devParms->m_DataWidth; }
uint32_t StdNand::BBMarkSpec() const { return devParms->m_bbMarkSpec; }
// Supplies are numbered from 1, so supply 1 reads entry 0; 0 is not a valid argument.
uint16_t StdNand::VccLevel(int supply) const { return devParms->m_vccSetting[supply - 1]; }
uint32_t StdNand::ProgTimeout() const { return devParms->m_progTimeout; }
uint32_t StdNand::EraseTimeout() const { return devParms->m_eraseTimeout; }
