// Base class of every bad-block handling scheme, and the scheme registry.
//
// The engine builds one scheme object per algorithm object through
// `BadBlockMgr::Construct` (by the numeric value of the special feature
// "Bad block handling type"), places it in the static buffer, calls the
// virtual operations below during initialisation, power-up and every device
// operation, and destroys it with `DeleteObj`. A scheme talks to the host
// only through the `FlashProgAPI` pointer of its construction record.
//
// The order of the data members and of the virtual operations is part of
// the interface: schemes of every subsystem derive from this class and read
// the members directly. Values that are 32-bit on the target are uint32_t.
//
// Engine call order (what every scheme may rely on):
//   Construct -> GetBadBlockMarkOffset -> Initialize -> NewImageDataNotify;
//   per power-up: GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock for
//   every bad block in ascending block order, ReportBackBadBlock,
//   PostBadBlockInfo, BadBlocksReadNotify (true ends power-up with 553);
//   then translation and page data as often as the operations need them;
//   at power-down CleanUpGetBlocksToMarkBad; at the end DeleteObj.
//
// Writing a scheme: one class per source file, ending with its one
// registration declaration (`RegisterBBScheme` at the end of this file),
// which also gives the class-level construction `ConstructScheme<X>`: the
// object placed in the static buffer from the record's fields, then 0. A class whose constructor would only pass the record's fields on
// inherits its base's (`using Base::Base;`). A subclass that overrides only
// one of the two `BlockNumTranslate` overloads of `BBMgr_Skip` adds
// `using BBMgr_Skip::BlockNumTranslate;` so the other stays visible.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FlashProgAPI.h"
#include "ImagePageInfo.h"

// Result of `BB_QueryStyle`: how the engine finds bad blocks when the
// special feature "bad block detection" is non-zero.
enum BBMARK_STYLE_E : uint32_t {
  BBMARK_DEFAULT = 0,    // the engine reads the factory mark itself
  BBMARK_PAGECHECK = 1,  // the scheme names the pages to check and judges them
  BBMARK_TABLE = 2,      // the scheme names table pages and decodes them
};

class BadBlockMgr {
 public:
  // The construction record, filled by the engine's initialisation.
  struct BB_SCHEME_PARAMS {
    uint32_t dev_blocks;       // blocks in the device
    uint32_t image_blocks;     // blocks of the image range
    uint32_t pages_per_blk;    // pages per block
    uint32_t blk_bad_max;      // most bad blocks kept per socket
    uint32_t page_size;        // main-area words per page
    uint32_t spare_size;       // spare-area words per page
    FlashProgAPI* flashapi_p;  // the host service table
    uint8_t dev_width;         // bus width in bits, 8 or 16
    uint32_t die_avail_start;  // byte limits read only by UserDataSizeCheck
    uint32_t die_image_start;
    uint32_t die_avail_end;
    uint32_t die_image_end;
    uint32_t whole_avail_max;  // 0: no whole-device limit
  };

  // One entry of a per-socket bad-block list.
  struct BadBlkTable {
    uint32_t blk;   // physical block number
    uint32_t info;  // free for a scheme; the base only clears it
  };

  // What `PageDataGet` hands out.
  enum DATA_MODE_E : uint32_t {
    DATA_MODE_IMAGE = 0,   // data[0] points into the image, the same for all sockets
    DATA_MODE_SCHEME = 1,  // data[s] is socket s's own page built by the scheme
  };

  // Questions a registered query function answers.
  enum BB_SUPPORT_QUERY_E : uint32_t {
    BB_QUERY_NAME = 0,         // *out = the scheme name (const char*)
    BB_QUERY_ID = 1,           // *out = the unique ID, as an integer in the pointer
    BB_QUERY_FILENAME = 2,     // *out = the source file name (const char*)
    BB_QUERY_CONSTRUCTOR = 3,  // *out = the class-level Construct (BBSchemeCtr)
  };

  // Placement tag of `operator new`: the object lives in the static buffer.
  enum ALIGNED_BUF_E : uint32_t { ALIGNED_BUF = 1 };

  typedef bool (*BBQueryFn)(BB_SUPPORT_QUERY_E question, void** out);
  typedef BadBlockMgr* (*BBSchemeCtr)(BB_SCHEME_PARAMS* params);

  static constexpr int kMaxSchemes = 256;
  static constexpr uint32_t kSockets = 4;

  // ---- data members, in interface order -------------------------------
  uint32_t m_dev_blocks;
  uint32_t m_image_blocks;
  uint32_t m_die_avail_start;
  uint32_t m_die_image_start;
  uint32_t m_whole_avail_max;
  uint32_t m_die_avail_end;
  uint32_t m_die_image_end;
  uint32_t m_pages_per_blk;
  uint32_t m_page_size;            // main words per page
  uint32_t m_page_words;           // the same value
  uint32_t m_spare_size;           // spare words per page
  uint32_t m_full_page_size;       // main + spare words
  uint32_t m_mainarea_sz_bytes;    // main bytes per page
  uint32_t m_spare_sz_bytes;       // spare bytes per page
  uint32_t m_full_page_sz_bytes;   // main + spare bytes
  uint32_t m_page_sz_bytes;        // the same: page stride of the image buffer
  uint32_t m_dev_word_size;        // bytes per bus word, 1 or 2
  uint32_t m_dev_width;            // 8 or 16
  uint32_t m_prog_spare;           // 1 after Initialize: spare area is programmed
  uint32_t m_blk_bad_max;          // lists hold m_blk_bad_max + 1 entries
  uint32_t m_needed_good_blk_start;
  uint32_t m_needed_good_blk_size;
  bool m_initialized;
  FlashProgAPI* m_flashapi_p;
  BadBlkTable* m_bad_blks[kSockets];    // per-socket lists, ascending after a report
  uint32_t m_bad_blks_listed[kSockets]; // entries in use
  uint32_t m_bad_blks_found[kSockets];  // blocks reported, not capped
  uint32_t m_bb_mark_offset;            // 0: the engine's own mark position
  uint32_t m_post_count;                // PostBadBlockInfo calls since Initialize
  // The registered file name of the scheme (set while the registry builds
  // it; null for an object built otherwise): every error raised through
  // the object names it, also one that shared code raises.
  const char* m_scheme_file;

  BadBlockMgr(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
              uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
              FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
              uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
              uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // ---- virtual operations, in slot order ------------------------------
  // Reads the required-good area and "Spare area", allocates the lists.
  virtual void Initialize();
  // Fills the physical block of each socket for a logical block.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) = 0;
  // Logical blocks that erase, blank check and program cover.
  virtual uint32_t NumBlocksProgGet() = 0;
  // Logical blocks that read covers: NumBlocksProgGet through the object.
  virtual uint32_t NumBlocksReadGet();
  // Bus words programmed and verified per page: main (+ spare when m_prog_spare).
  virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
  // Bus words read per page: NumWordsProgPerPageGet through the object.
  virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);
  // Page data per socket for program, verify and blank check; null pointers
  // mean "no data" (see DATA_MODE_E). Errors 40 outside the image or window.
  virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                           unsigned char* data[4], ImagePageInfo& info);
  // Where read data of a page goes (data[0] of the base PageDataGet).
  virtual void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                               ImagePageInfo& info);
  // Enters the block into the list of every socket of the mask; 0.
  virtual int ReportBadBlock(uint16_t sktMask, uint32_t block);
  // After all reports, with one byte per device block (mask of bad sockets).
  virtual int ReportBackBadBlock(unsigned char* blockMap);
  // Empties the lists before a new set of devices is reported.
  virtual void NewDevicesNotify();
  // Checks the lists; true makes the engine end power-up with 553.
  virtual bool BadBlocksReadNotify();
  virtual void NewImageDataNotify();
  virtual uint32_t GetBadBlockMarkOffset();
  // One event-log line (or more, split at commas) per socket.
  virtual void PostBadBlockInfo();
  // 2: nothing further to mark bad.
  virtual int GetBlocksToMarkBad(int* counts, uint32_t** blocks, unsigned char* data,
                                 int* markCount);
  virtual void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** blocks);
  virtual int FillBadBlocksWithZeros();
  virtual int EraseBadBlockBeforeFillWithZeros();
  // True: the mark is described by GetSpecialBBmark (never null then).
  virtual bool HasSpecialBBmark();
  virtual uint16_t* GetSpecialBBmark();
  virtual int GetNumBlocksPreProg();
  virtual int GetPreProgBlock(uint32_t index, uint32_t* phys);
  // Skip translation from a start block; error 40 only for active sockets.
  virtual void BlockNumTranslate_Skip(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);
  // Byte-order conversion of table data (width 8, 16 or 32; 0 = bus width).
  virtual void BBMgr_SwapEndian(unsigned char* src, uint32_t length, unsigned char* dst,
                                unsigned char width);
  virtual bool BBMDisturbBlankCheck();
  // Copies a page read as 16-bit bus units (width 16: as is; 8: low bytes).
  virtual void BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t count,
                                  unsigned char width);
  virtual BBMARK_STYLE_E BB_QueryStyle();
  virtual int BB_InitialHandleBBMark();
  virtual int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected,
                               uint16_t* masks);
  virtual uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* data);
  virtual int BB_MarkGetNumPages(int block);
  virtual int BB_TableQueryPage(int index, int& block, int& page);
  virtual int BB_TableAnalyzeResult(int index, uint16_t* pages[4]);
  virtual int BB_TableGetNumPages();
  // Non-zero: the scheme filled the block map itself; no marks are read.
  virtual int BB_GetBadBlockInfo(unsigned char* blockMap);
  virtual int GetPIValue(uint32_t* value, uint32_t index);
  virtual int QueryExpOnChipECCState(uint32_t logBlock);
  virtual ~BadBlockMgr();

  // ---- non-virtual operations -----------------------------------------
  // Objects live in the static buffer; a constructor that raises gives its
  // block back through the matching placement delete. A full buffer raises
  // 31 through the host; with no host table to raise through it throws
  // std::bad_alloc, so a constructor never runs on a null block.
  static void* operator new(size_t size, ALIGNED_BUF_E);
  static void operator delete(void* p, ALIGNED_BUF_E);
  static void operator delete(void* p);
  // Runs the destructor, then returns the block to the static buffer.
  void DeleteObj();

  // 5 - n: the socket number shown for the 1-based socket index n.
  static uint32_t SocketNumChange(uint32_t n);

  // Log splitter of PostBadBlockInfo: lines of at most 85 characters, cut
  // after the last comma of each 85-character window.
  void MgrLogMsg(char* text, int bufLen);
  // Checks the image size (host information 18) against the scheme's
  // maximum and the die limits; returns the image size. Error 41.
  uint32_t UserDataSizeCheck(uint32_t schemeMaxBytes);
  // Reads a mandatory special feature; absent: 553 "Missing parameter: %s"
  // raised with the caller's line and file.
  int SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
  // Reads a special feature the scheme cannot do without; absent: 553
  // "Missed Special Feature '<name>'", raised with the caller's line and file.
  void RequiredFeatureGet(const char* name, uint32_t* value, uint32_t line = __builtin_LINE(),
                          const char* file = __builtin_FILE()) const;
  // The text of 553 for a scheme that takes large-page devices only.
  static constexpr const char* kLargePageOnlyText = "Only Large page devices supportted by this BBM now";

  // ---- services for schemes (not part of the slot table) ---------------
  // Raises an error through the host with the caller's line and the
  // scheme's registered file name (the caller's file for an object the
  // registry did not build); never returns.
  [[noreturn]] void RaiseError(uint32_t code, const char* text,
                               uint32_t line = __builtin_LINE(),
                               const char* file = __builtin_FILE()) const;
  // Writes an event-log text through the host, in pieces of at most 85
  // characters (line feeds end lines).
  void EventLog(const char* text) const;
  // Reads an optional special feature; absent: *value keeps its preset.
  bool SFValueGetOptional(const char* name, uint32_t* value) const;
  // The active-DUT mask of the programmer (bit i: socket index i).
  static uint16_t ActiveDUTMask();
  // Allocates host memory or raises 553 with `what` in the text.
  void* HostAllocOrRaise(uint32_t bytes, const char* what,
                         uint32_t line = __builtin_LINE(),
                         const char* file = __builtin_FILE()) const;
  // Gives a block from HostAllocOrRaise back to the host and clears the
  // pointer; a null pointer is left alone.
  template <typename T>
  void HostFree(T*& block) const {
    if (block == nullptr) return;
    m_flashapi_p->HostMemFree(block);
    block = nullptr;
  }

  // ---- registry ---------------------------------------------------------
  static BBQueryFn BBQ_Ptrs[kMaxSchemes];
  static int iNumBBQEntries;

  static int AddBBScheme(BBQueryFn query);
  static int GetAllBBSchemes();
  static bool GetBBSchemeCallBack(int id, BBQueryFn* out);
  static bool BBSchemeGetName(BBQueryFn query, const char** name);
  static bool BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
  // While one lives, a BadBlockMgr constructed takes `file` as its
  // m_scheme_file (the registry builds schemes inside one).
  struct SchemeFileScope {
    explicit SchemeFileScope(const char* file);
    ~SchemeFileScope();
    SchemeFileScope(const SchemeFileScope&) = delete;
    SchemeFileScope& operator=(const SchemeFileScope&) = delete;
  };
  // Builds the scheme whose ID the feature `featureName` (null: "Bad block
  // handling type") holds. Errors 553.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, char* featureName);

  // Feature names used by schemes.
  static const char* const m_spec_func_BB_type;
  static const char* const m_spec_func_spare_area_type;
  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;
  static const char* const m_spec_func_RBA_start;
  static const char* const m_spec_func_RBA_size;
  static const char* const m_spec_func_UBA_start;

 protected:
  // Shared skip loop: the physical block with exactly logBlock - startBlock
  // good blocks before it from startBlock on, for one socket's list.
  uint32_t SkipTranslateSocket(uint32_t socket, uint32_t logBlock, uint32_t startBlock) const;
  // The skip loop for all four sockets; a result at or past the device end
  // raises 40 (no text) for every socket, active or not.
  void SkipTranslateAll(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);
  // Logical blocks of a plain skip scheme: the smaller of m_image_blocks and
  // m_dev_blocks - m_blk_bad_max (unsigned; the difference may wrap).
  uint32_t SkipBlockCount() const;

 private:
  void FreeLists();
};

// The body of every scheme's static Construct: a `Scheme` placed in the
// static buffer, built from the fields of the construction record and a
// mark offset of 0 (the engine's own mark position).
template <class Scheme>
BadBlockMgr* ConstructScheme(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  return new (BadBlockMgr::ALIGNED_BUF)
      Scheme(p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
             p->spare_size, p->flashapi_p, p->dev_width, p->die_avail_start, p->die_image_start,
             p->die_avail_end, p->die_image_end, p->whole_avail_max, 0);
}

// Answers one registry question from a scheme file's registration statics
// (see BBSchemeRegistration).
bool BBSchemeQueryAnswer(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** out,
                         const char* name, uint32_t id, const char* fileName,
                         BadBlockMgr::BBSchemeCtr ctr);

// Reading the answers back.
uint32_t BBSchemeQueryId(void* answer);
BadBlockMgr::BBSchemeCtr BBSchemeQueryCtr(void* answer);

// One scheme file's registration: the registration statics `_BBSchemeName`,
// `_BBFileName`, `_BBUniqueID` and `_fpBBSchemeCtr` (the class-level
// construction, `ConstructScheme<Scheme>`), and the file's `QueryBBScheme`.
// Every scheme file ends with its one registration declaration:
//
//   namespace {
//   const int _BBDummy = RegisterBBScheme<BBMgr_Skip, 1>("Skip Bad Blocks", "BBMgr_Skip");
//   }
//
// Each (class, ID) pair is its own instantiation, so one class can be
// registered under two IDs (ID 181 builds a BBMgr_Skip).
template <class Scheme, uint32_t ID>
struct BBSchemeRegistration {
  static inline const char* _BBSchemeName = nullptr;
  static inline const char* _BBFileName = nullptr;
  static constexpr uint32_t _BBUniqueID = ID;
  static constexpr BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = &ConstructScheme<Scheme>;

  static bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** out) {
    return BBSchemeQueryAnswer(question, out, _BBSchemeName, _BBUniqueID, _BBFileName,
                               _fpBBSchemeCtr);
  }
};

// Sets the registration's name and file and adds its query function to the
// registry; the result is the file's `_BBDummy` (the new count, or -1 when
// the registry refused it).
template <class Scheme, uint32_t ID>
int RegisterBBScheme(const char* name, const char* fileName) {
  using Registration = BBSchemeRegistration<Scheme, ID>;
  Registration::_BBSchemeName = name;
  Registration::_BBFileName = fileName;
  return BadBlockMgr::AddBBScheme(&Registration::QueryBBScheme);
}
