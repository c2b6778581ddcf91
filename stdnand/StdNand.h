// The generic NAND engine: the algorithm object the host drives.
//
// StdNand holds the device's parameters, the FPGA controller driver and the
// bad-block scheme, and carries every host operation out on up to four
// sockets at once. The object lives in the static buffer; the driver and the
// scheme are built by Initialize and destroyed by the destructor.
//
// Socket arrays have four entries, entry n being the FPGA's DUT n (bit n of
// a DUT mask); the host shows slot n as socket 4 - n. An error address is
// block << 12 | page.
//
// Sources: StdNand.cpp (construction, destruction, helpers), StdNand_init.cpp
// (Initialize), StdNand_power.cpp (power-up, power-down, identification),
// StdNand_addr.cpp (translation, dies, addresses, reset, busy wait),
// StdNand_badblock.cpp (detection, PageProgramDut, DisableAllDutsExcept),
// StdNand_marktest.cpp (mark tests on device and image), StdNand_report.cpp
// (MisCompare, CheckDutlife), StdNand_erase.cpp (erase, blank check),
// StdNand_otp.cpp (one-time-programmable area), StdNand_mark.cpp (marks
// and zero fill of bad blocks), StdNand_program.cpp (program paths and
// status), StdNand_freepage.cpp (free-page skipping), StdNand_preprog.cpp
// (the scheme's pre-programmed blocks), StdNand_verify.cpp (verify),
// StdNand_read.cpp (read).
#pragma once

#include <cstddef>
#include <cstdint>

#include "FlashAlg64"
#include "ImagePageInfo.h"
#include "bbm/BadBlockMgr.h"
#include "nandapi/NANDHardwareAPI.h"
#include "stdnand/NandCommands.h"
#include "stdnand/StdNandTypes.h"

class StdNand : public FlashAlg64 {
 public:
  // Placement in the static buffer: returns the address it is given.
  static void* operator new(size_t size, void* where);
  static void operator delete(void* p, void* where);
  static void operator delete(void* p);

  // The five construction forms. Each takes a block of the object's size
  // from the static buffer and builds the engine there; null when the
  // tables are refused. The five trailing values are, in order, the die's
  // available start, the die image's start, the die's available end, the
  // die image's end and the whole device's available maximum (bytes).
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParams* params, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, uint32_t dieAvailStart,
                            uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                            uint32_t wholeAvailMax, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, uint32_t dieAvailStart,
                            uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                            uint32_t wholeAvailMax, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            uint32_t dieAvailStart, uint32_t dieImageStart, uint32_t dieAvailEnd,
                            uint32_t dieImageEnd, uint32_t wholeAvailMax, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            uint64_t dieAvailStart, uint64_t dieImageStart, uint64_t dieAvailEnd,
                            uint64_t dieImageEnd, uint64_t wholeAvailMax, bool use8BitMarking);

  ~StdNand() override;

  // --- Overrides of the algorithm interfaces ---------------------------
  void Initialize() override;
  AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet() override;
  void PowerUp() override;
  void PowerDown() override;
  int IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;
  int Program(ImagePageInfo& info) override;
  int Verify(ImagePageInfo& info) override;
  int Read(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int ReadSecProt() override;
  using FlashAlg::EraseBlock;
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  // --- The engine's own virtual operations, in slot order -------------
  virtual void SetUpPrePowerUp();
  virtual void SetUpPostPowerUp();
  virtual int Program_Std(ImagePageInfo& info);
  virtual int Verify_Std(ImagePageInfo& info);
  virtual int BlankCheck_Std();
  virtual int Program_SM(ImagePageInfo& info);
  virtual int Verify_SM(ImagePageInfo& info);
  virtual int BlankCheck_SM();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(uint32_t logBlock, uint32_t* dieBlocks, uint32_t page);
  virtual int EraseBlock(uint32_t logBlock, uint32_t* dieBlocks, uint32_t* phys);
  virtual int ProgramBlock_Std(ImagePageInfo& info, uint32_t logBlock, uint32_t* dieBlocks);
  virtual int ProgramBlock_SM(ImagePageInfo& info, uint32_t logBlock, uint32_t* dieBlocks);
  virtual int VerifyBlock_Std(ImagePageInfo& info, uint32_t logBlock, uint32_t* dieBlocks);
  virtual int VerifyBlock_SM(ImagePageInfo& info, uint32_t logBlock, uint32_t* dieBlocks);
  virtual int PreProgVeriBlocks();
  virtual void PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP(ImagePageInfo& info);
  virtual int VerifyOTP(ImagePageInfo& info);
  virtual int ReadOTP(ImagePageInfo& info);
  // Fills the physical block (phys, in/out, may be null), the block within
  // its die and the die index (may be null) of every slot; always 1.
  virtual int BlockNumTranslate(uint32_t logBlock, uint32_t* phys, uint32_t* dieBlocks,
                                uint32_t* dieIndex);
  // Reports failing DUTs to the host; false: no socket left to go on with.
  virtual bool MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t failMask, uint32_t address,
                          uint16_t value);
  virtual bool CheckDieExist(uint32_t die, uint32_t* dieIndex);
  virtual bool SwitchToDie(uint32_t die, uint32_t* dieIndex);
  virtual int GetBBMarkPages(int block);
  virtual int GetRealBBMarkPage(int block, int k);

  // --- Construction helpers --------------------------------------------
  void CtorInit();
  void InitAPIParams(NAND_API_PARMS* parms);

  // --- Identification ---------------------------------------------------
  bool IDCheckLoop(int count);

  // --- Addressing, dies, reset and busy wait ----------------------------
  bool SetDutsState(uint32_t mask);
  uint64_t DeviceAddrCompute(uint32_t block, uint32_t page);
  void GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t* out);
  int BlkAddSet(uint8_t command, bool waitAndRepeat, uint32_t block, const uint32_t* dieBlocks,
                uint32_t page, uint32_t timeout, bool rowOnly);
  int BlkAddSet(uint8_t command, bool waitAndRepeat, uint32_t block, uint32_t page,
                uint32_t timeout, bool rowOnly);
  int ResetDevice();
  int ResetDie();
  int BusyWait(int timeout, AlgorithmTypes::DEV_OP_E op, int address, bool report);
  static uint32_t GetSocketEnumFromWord(uint16_t socket);

  // --- Bad-block detection ----------------------------------------------
  int BadBlockMemUpdate(uint8_t* info);
  bool IsBlockBad(uint32_t dut, uint32_t block);
  void AddNewBadBlocksToTable(uint8_t* info);

  // --- Page data and mark tests -----------------------------------------
  uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, unsigned char* const* data);
  uint16_t SpecialBBmarkCompare(const uint16_t* record);
  void CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode,
                            uint32_t block, uint32_t page, const uint16_t* record);

  // --- Erase --------------------------------------------------------------
  int EraseFullDevice();
  int EraseUsingBBM();

  // --- Marking and filling ------------------------------------------------
  void WriteNewBadBlocks();
  void FillBadBlock();
  void MarkBadBlock();
  void SetBadBlockMarks();
  int PageProgramDut(int dut, uint32_t block, uint32_t* dieBlocks, int page, uint8_t* data,
                     uint32_t words);
  int DisableAllDutsExcept(int dut, bool* disabled);

  // --- Program ------------------------------------------------------------
  void PageProgramGang(const uint8_t* data, uint32_t words);
  void PageProgramSet(uint8_t** data, uint32_t words);
  int CheckBlockFreePages(ImagePageInfo& info, uint32_t logBlock);
  bool SkipPageAsFree(uint32_t logBlock, uint32_t page);
  bool CheckPageFree(const uint8_t* data, uint32_t logBlock, uint32_t page, uint16_t words);
  void SetChipECC(uint8_t state);

  // --- Verify and read ----------------------------------------------------
  int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words);
  int PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words);
  uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t flags);

  // --- Shared small helpers (used by every engine source file) ----------
  // Raises an engine error through the host; does not return.
  // The error carries the caller's line and source file name.
  [[noreturn]] void Raise(uint32_t code, const char* text, unsigned line = __builtin_LINE(),
                          const char* file = __builtin_FILE()) const;
  // Host memory, or error 553 with the text when the host has none.
  void* HostAllocOrRaise(uint32_t bytes, const char* text, unsigned line = __builtin_LINE(),
                         const char* file = __builtin_FILE());
  // Frees host memory and clears the caller's pointer.
  template <typename T>
  void HostFree(T*& p) {
    if (p != nullptr) flashApi->HostMemFree(p);
    p = nullptr;
  }
  // Chip enable of the current die (control pin 1).
  void CE(uint32_t level);
  // One command-latch cycle on every enabled DUT.
  void CommandCycle(uint8_t command);
  // Writes the two compare registers of the gang data port.
  void CompareSet(uint16_t value, uint16_t mask);
  void CompareMaskSet(uint16_t mask);
  // The controller's compare value port and compare mask register (host
  // words 15 and 16).
  IoPtr<uint16_t> ComparePort() const { return IoPtr<uint16_t>(hostValues[kHostValueComparePort]); }
  IoPtr<uint16_t> CompareMaskPort() const {
    return IoPtr<uint16_t>(hostValues[kHostValueCompareMaskPort]);
  }
  uint16_t GangRead();
  uint32_t NumDies() const;
  // Fixed short delay: n passes of an empty loop.
  static void Spin(uint32_t n);

  // Words of the device record (DEVPARMS) the engine reads.
  uint32_t AlgoNumber() const;
  uint32_t ApiFlags() const;    // offset 0x34
  uint32_t AlgFlags() const;    // offset 0x38
  uint32_t DevOptions() const;  // offset 0x3C (the die word)
  uint16_t MakerId() const;     // the 16-bit value ending in the maker ID byte
  uint16_t DeviceId() const;
  uint8_t ParmsDataWidth() const;
  uint32_t BBMarkSpec() const;
  uint16_t VccLevel(int supply) const;  // supply 1..3
  uint32_t ProgTimeout() const;
  uint32_t EraseTimeout() const;

  // --- Helpers of the erase, program, verify, read and OTP sources -------
  // The driver's state-machine parameters (accelerated controller) and its
  // control pins from the engine's settings.
  void DriverSetUp();
  // The processor-driven path runs: asked by the device options, without
  // the state machine, or when a page does not fit one half of its block
  // RAM.
  bool UseProcessorPath() const;
  // The read command has the second byte 0x30 (large-page devices).
  bool HasReadConfirm() const { return (ApiFlags() & api_flags::kReadConfirm) != 0; }
  int ReadPageCommand(uint32_t block, uint32_t* dieBlocks, uint32_t page, bool repeatConfirm);
  uint8_t BlankCheckDutMask(uint8_t* buffer, uint32_t block);
  bool BlankCheckRestrict(uint8_t mask, bool& restricted);
  void ProgramMarkCheck(uint32_t block, uint32_t page, uint32_t words, unsigned char** data,
                        BadBlockMgr::DATA_MODE_E mode);
  uint16_t PollProgramStatus(uint32_t polls);
  bool PageFreeBit(uint32_t block, uint32_t page) const;
  uint32_t BitsDiffer(uint16_t a, uint16_t b) const;
  uint32_t VerifyEndBlock(const ImagePageInfo& w);
  uint32_t VerifyLength(uint32_t block, uint32_t words);
  // An image page whose state-machine compare is still to be collected.
  struct SmComparedPage {
    uint32_t page = 0;
    const uint8_t* data = nullptr;
    uint32_t words = 0;
  };
  // Most differing bits the state machine counts per DUT and page.
  static constexpr uint32_t kSmBitErrorCountMax = 15;
  bool CollectVerifyResult(uint32_t block, uint32_t* dieBlocks, const SmComparedPage& compared,
                           uint32_t pageShown, uint32_t reportPage);
  bool VerifyRecount(uint32_t block, uint32_t* dieBlocks, const SmComparedPage& compared);
  // A page's bus units as 16-bit words, in a buffer the engine keeps.
  const uint16_t* PageUnits(const uint8_t* data, uint32_t words);
  // A page of `words` bus units into one half of the block RAM.
  void CopyPageToBram(const uint8_t* data, bool second, uint32_t words);
  // Compare registers for a program or erase status: ready, not
  // write-protected, passed.
  void ProgramStatusCompareSet();
  // The status a passing program or erase reads: ready and not protected.
  uint16_t StatusExpected() const {
    return static_cast<uint16_t>(m_ReadyBitMask | nandcmd::kStatusNotProtected);
  }
  // Unit `n` of a page as the bus carries it: one byte on an 8-bit bus,
  // bytes 2n (upper 8 bits) and 2n + 1 on a 16-bit bus; StoreUnit is the
  // way back.
  uint16_t PageUnit(const uint8_t* data, uint32_t n) const;
  void StoreUnit(uint8_t* data, uint32_t n, uint16_t unit) const;
  // The last logical block + 1 of a window, cut at `limit`.
  static uint32_t WindowEnd(const ImagePageInfo& w, uint32_t limit);

  // A pass over the logical blocks [first, end): a block outside the
  // host's range (BlockInUserRange(rangeKind, block + offset)) is passed
  // over, an abort request ends the pass with 1, otherwise `perBlock(block)`
  // runs and a result other than 0 ends the pass with it.
  template <typename PerBlock>
  int ForEachBlock(uint32_t first, uint32_t end, uint32_t rangeKind, uint32_t offset,
                   PerBlock perBlock);
  // The dies of one logical block: translates it, then runs
  // `perDie(dieBlocks, phys)` on every die that holds a socket's block
  // (with `onlySocket` >= 0 and several dies, only that socket's die); the
  // first die whose result is not 0 ends it with `failCode`.
  template <typename PerDie>
  int ForEachDie(uint32_t block, int failCode, PerDie perDie, int onlySocket = -1);
  // ForEachBlock with ForEachDie on every block: `perDie(block, dieBlocks, phys)`.
  template <typename PerDie>
  int ForEachBlockDie(uint32_t first, uint32_t end, uint32_t rangeKind, uint32_t offset,
                      int failCode, PerDie perDie);

  // The blocks of every die, in die order, that are bad in some socket:
  // the block's die selected, then `perBlock(block, dieBlocks)`.
  template <typename PerBlock>
  void ForEachBadBlock(PerBlock perBlock);

  // One page of a block as the scheme gives it, for program and verify.
  struct PageJob {
    uint32_t words = 0;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    unsigned char* data[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t duts = 0;  // the DUTs with data, bits 0-3
  };
  // Takes the page's length and data from the scheme and switches off the
  // DUTs without data; false when no DUT has any (the page is passed over).
  bool PageJobBegin(ImagePageInfo& info, uint32_t block, uint32_t page, PageJob& job);
  // Switches the DUTs of a partial page back on.
  void PageJobEnd(const PageJob& job);
  // PageJobBegin for a page to program: a free page the scheme lets pass
  // is passed over as well, and the image's mark is checked.
  bool ProgramPageBegin(ImagePageInfo& info, uint32_t block, uint32_t page, PageJob& job);
  // Program command, address, data and confirm of one page on the bus;
  // false when the address phase failed (nothing else is sent).
  bool PageProgramCycles(uint32_t block, uint32_t* dieBlocks, uint32_t page, PageJob& job);
  // The state machine's page address in one half (`second`) of its set.
  void SmPageAddrSet(const uint32_t* dieBlocks, uint32_t page, bool second);
  // Address cycles of a page for all four DUTs: column bytes, then row
  // bytes of each DUT's die block and page.
  void AddressCycleTable(const uint32_t* dieBlocks, uint32_t page, uint32_t column,
                         uint16_t cycles[6][4]) const;
  // One address cycle, with the external interrupts masked when the device
  // asks for it.
  void AddressCycleWrite(const uint16_t* cycle);
  // The blank check's pass over the blocks [0, count): each block's
  // DUTs restricted to those the scheme has data for (`buffer` given),
  // then `perDie(block, dieBlocks)` on its dies; 3 when a die failed.
  template <typename PerDie>
  int BlankCheckBlocks(uint8_t* buffer, uint32_t count, uint32_t offset, PerDie perDie);
  // The page buffer BlankCheckDutMask needs, when the scheme disturbs the
  // blank check; nullptr otherwise.
  uint8_t* BlankCheckBuffer();
  enum class OtpOp { BlankCheck, Program, Verify, Read };
  bool OtpSectorSpan(uint32_t sector, uint32_t& first, uint32_t& units);
  const uint8_t* OtpSectorData(const ImagePageInfo& w, uint32_t sector, uint32_t units);
  int OtpAccess(const NandOtpSector& s, const uint32_t* dieBlocks, bool program, const uint8_t* data,
                uint32_t units);
  int OtpRun(OtpOp op, ImagePageInfo* w);
  int OtpDataPhase(OtpOp op, uint8_t* data, uint32_t units, uint32_t errorAddress);

  // Values that live as long as the module; tests rebuild engines in one
  // process and put them back with this.
  static void ResetModuleStatics();

  // --- Members, in declaration order ------------------------------------
  BadBlockMgr* m_bb_mgr_p;
  NANDHardwareAPI* m_nandapi_p;
  uint32_t m_AleStyle;
  uint32_t m_DevBlocks;
  uint32_t m_ImageBlocks;
  uint32_t m_BlkBadMax;
  uint64_t m_DieAvailStart;
  uint64_t m_DieImageStart;
  uint64_t m_WholeAvailMax;
  uint64_t m_DieAvailEnd;
  uint64_t m_DieImageEnd;
  uint64_t m_BlockOffset;
  NAND_OTP_Info* m_pOTPInfo;
  uint32_t m_PagesPerBlock;
  uint32_t m_PageMainWords;
  uint32_t m_PageSpareWords;
  uint32_t m_PageWords;
  uint32_t m_PageBytes;
  uint32_t m_read_timeout;
  uint32_t m_reset_timeout;
  uint32_t m_WaitStates;
  uint32_t m_ErrorBitsAllowed;
  uint32_t m_Pins[5];  // CE, WE, OE, ALE, CLE
  uint32_t m_pinSE;
  char* m_pBBSchemeSFName;
  uint16_t m_DefaultBBMarkMask;
  uint16_t m_ReadyBitMask;
  uint8_t m_DataWidth;
  uint8_t m_BadBlkmarkOffset;
  uint16_t m_BBMarkCompMask;
  uint8_t m_VerifyInterval;
  bool m_bUse8BitBadBlockMarking;
  bool m_bSpecialDevice;
  bool m_bCheckBBMarkInDataFile;
  bool m_bInitialized;
  bool m_bVerifyAfterProgram;
  bool m_bResetBeforeProgram;
  bool m_bResetBeforeRead;
  bool m_bForceOTPBlankCheck;
  bool m_bDeviceRead;
  bool m_bStdProgramDone;
  bool m_bFollowingPageCompare;
  uint8_t* m_PrimaryBadBlockInfo_p;
  uint8_t* m_SecondaryBadBlockInfo_p;
  uintptr_t m_FpgaReg[4];
  int32_t m_BlocksToMarkBadState;
  int* m_pMarkBlk;          // per socket: number of blocks to mark (heap, 4 entries)
  uint32_t** m_pMarkPage;   // per socket: the blocks to mark (heap, 4 entries)
  uint8_t* m_pMarkData;
  int m_MarkCount;
  uint8_t* m_pPendingBadBlockInfo;
  uint32_t m_DutState;
  NandDieInfo* m_pDieInfo;
  uint8_t m_FirstCallFlags;
  uint32_t m_BBHandlingType;
  bool m_bFill00InitialBB;
  uint8_t* m_pPageFreeStatus;
  uint16_t* m_pBlockLastFreeSpaceBgnPage;
  bool m_bSkipFreePages;
  bool m_bSkipLastFreeSpace;
  uint32_t m_uSdelayBusyPoll;
  uint32_t m_BBMarkStyle;
  uint32_t m_BBDetection;
  uint8_t* m_pPreProgBlocks;
  uint8_t m_ChipECC;
  bool m_bSafetyIDCheckOff;

  // Bookkeeping of this build: whether the die table was made by
  // Initialize (and is freed by the destructor) rather than given.
  bool m_bOwnDieInfo;
  // The expected device ID of the die in hand (a die switch replaces it).
  uint16_t m_ExpectedDeviceId;
  // Slots switched off for the block in hand because the scheme placed it
  // outside the device (also set in m_DutState).
  uint32_t m_OutOfDeviceDuts;
  // The host's byte-lane answer (WordByteOrderGet) of the last detection.
  bool m_bByteLaneSwap;

  // The processor-driven path is running (program status is polled on the
  // bus, not taken from the state machine).
  bool m_bStdPathActive = false;
  // Entries of m_pPreProgBlocks.
  uint32_t m_PreProgFlagCount = 0;
  // Page units as 16-bit words for the compare and write calls (heap).
  uint16_t* m_pUnitBuffer = nullptr;
  uint32_t m_UnitBufferWords = 0;

 private:
  struct Tables {
    DEVPARMS* parms;
    DEVPINS* pins;
    DEVSECTORS* sects;
    DEVSECTORGROUPS* groups;
    DEVPARMS_64* parms64;
    AlgorithmTypes::ALGO_TYPE_E type;
    NAND_OTP_Info* otp;
    NandDieInfo* dies;
    uint64_t dieAvailStart, dieImageStart, dieAvailEnd, dieImageEnd, wholeAvailMax;
    bool use8BitMarking;
  };
  StdNand(const Tables& t, const StdNandParamsPins& params);
  static StdNand* Build(const Tables& t, const StdNandParamsPins& params);
  void RestoreOutOfDeviceDuts();
  bool SafetyIdCheck(uint32_t block, int& badFindings);
  void ReadIdCycle();
  void MarkPageRead(const uint32_t* dieBlocks, uint32_t page, uint32_t column);
  int PageReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page);
  int DetectDefault(uint8_t* info);
  void DetectTable();
  void DetectPageCheck();
  void DetectRestore();
};

// Mark pages per block, computed once from the device options and kept for
// the life of the module.
extern int g_StdNandBBMarkPageCount;
// The last block the free-page analysis looked at (module-wide).
extern uint32_t g_StdNandLastFreePageBlock;
// The built-in special mark record for 16-bit devices with small pages.
extern uint16_t default_BBmark_16bitsmallpage[33];
