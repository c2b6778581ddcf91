// A stand-in for the engine's side of the bad-block scheme interface, so a
// scheme can be tested on its own.
//
// The harness owns a fresh simulated programmer (sim::Programmer: host
// service table, registers) registered with LM_Phapi, the module's statics
// as at load, and plays the engine's calls in the engine's order:
//
//   Create(id):   feature "Bad block handling type" = id (unless the test
//                 set it), BadBlockMgr::Construct through the registry,
//                 GetBadBlockMarkOffset (kept in MarkOffset()), Initialize,
//                 NewImageDataNotify.
//   PowerUp(bad): one block map byte per device block (bit s: bad in
//                 socket s), GetBlocksToMarkBad, NewDevicesNotify,
//                 ReportBadBlock(mask, block) for every bad block in
//                 ascending order (a non-zero result fails the test, or,
//                 when the caller accepts it, raises 553 as the engine
//                 does),
//                 ReportBackBadBlock(map), PostBadBlockInfo,
//                 BadBlocksReadNotify; returns the last one's answer (true:
//                 the engine would end power-up with error 553).
//   Translate / PageData: BlockNumTranslate and PageDataGet over an
//                 ImagePageInfo window of the harness's image buffer.
//   PowerDown():  CleanUpGetBlocksToMarkBad, as the engine's power-down
//                 does before the next PowerUp.
//   Destroy():    CleanUpGetBlocksToMarkBad and DeleteObj, as the engine's
//                 power-down and destructor do (also run by the harness's
//                 destructor, which then fails the test on host memory left
//                 allocated and on broken host rules such as an event-log
//                 line over 85 characters).
//
// One harness at a time: it resets the module's statics (static buffer,
// LM_Phapi) and the simulated bus when it starts and ends.
//
// Errors the scheme raises reach the test as HostErrorRaised exceptions
// (FlashProgAPI.h); `Raised` runs a call and returns what it raised.
//
// Typical use:
//
//   bbmtest::SchemeHarness h;                  // 2048 x 64 x (2048+64) x16
//   h.SetFeature("Bad Block Marker Offset", 5);
//   BadBlockMgr& s = h.Create(60);
//   ASSERT_FALSE(h.PowerUp({{{}, {4}, {}, {}}}));   // block 4 bad in socket 1
//   EXPECT_EQ(h.Translate(4), (bbmtest::Phys{4, 5, 4, 4}));
//   auto err = h.Raised([&] { h.Translate(2047); });
//   EXPECT_EQ(err->code, 40u);
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "ImagePageInfo.h"
#include "bbm/BadBlockMgr.h"

namespace sim {
class Programmer;
class SimHost;
}

namespace bbmtest {

// The construction record's values; the defaults are the module's device
// (2048 blocks of 64 pages, 2048 + 64 words, 16-bit bus, 40 bad blocks).
struct SchemeGeometry {
  uint32_t dev_blocks = 2048;
  uint32_t image_blocks = 2048;
  uint32_t pages_per_blk = 64;
  uint32_t blk_bad_max = 40;
  uint32_t page_size = 2048;  // main words
  uint32_t spare_size = 64;   // spare words
  uint8_t dev_width = 16;
  uint32_t die_avail_start = 0;
  uint32_t die_image_start = 0;
  uint32_t die_avail_end = 0;
  uint32_t die_image_end = 0;
  uint32_t whole_avail_max = 0;

  uint32_t PageBytes() const { return (dev_width / 8u) * (page_size + spare_size); }
};

using Phys = std::array<uint32_t, 4>;
// Bad blocks per socket index 0..3 (any order; the harness sorts).
using BadBlocks = std::array<std::vector<uint32_t>, 4>;

struct SocketFailCall {
  uint32_t op;
  uint32_t dutMask;
  uint32_t address;
  uint32_t value;
};

struct PageData {
  BadBlockMgr::DATA_MODE_E mode;
  std::array<unsigned char*, 4> data;
};

class SchemeHarness {
 public:
  explicit SchemeHarness(SchemeGeometry geometry = SchemeGeometry());
  ~SchemeHarness();
  SchemeHarness(const SchemeHarness&) = delete;
  SchemeHarness& operator=(const SchemeHarness&) = delete;

  sim::SimHost& Host();
  FlashProgAPI& Api();
  const SchemeGeometry& Geometry() const { return geometry_; }
  BadBlockMgr::BB_SCHEME_PARAMS Params() const;

  // ---- host set-up ----------------------------------------------------
  void SetFeature(const std::string& name, uint32_t value);
  void ClearFeature(const std::string& name);
  // Host information 18: the image size in bytes (decimal text).
  void SetImageSize(uint32_t bytes);
  // Sockets (bit s: socket index s) that take part; the others read as
  // inactive in the active-DUT mask.
  void SetActiveSockets(uint16_t mask);
  // Answer of the next SocketFail calls (default: non-zero, sockets left).
  void SetSocketFailAnswer(int answer);
  // Makes the n-th host memory allocation from now on fail (1 = next).
  void FailHostAllocation(uint32_t n);

  // ---- the engine's calls ---------------------------------------------
  // Construct by ID and initialise; fails the test when nothing is built.
  // The selecting feature is set to `id` unless the test set or cleared it.
  BadBlockMgr& Create(uint32_t id, char* featureName = nullptr);
  // Construct only (no mark offset, Initialize or NewImageDataNotify).
  BadBlockMgr* ConstructOnly(uint32_t id, char* featureName = nullptr);
  BadBlockMgr& Scheme();
  bool HasScheme() const { return scheme_ != nullptr; }
  uint32_t MarkOffset() const { return markOffset_; }
  // `acceptReportFailure`: a non-zero ReportBadBlock (no sockets left) is
  // the scheme's answer, not a fault; it raises as the engine does.
  bool PowerUp(const BadBlocks& bad, bool acceptReportFailure = false);
  const std::vector<unsigned char>& BlockMap() const { return blockMap_; }
  void PowerDown();
  void Destroy();
  // Destroy, returning what the destructor chain wrote to the debug output
  // (the capture is cleared first).
  std::string DestructorOutput();

  Phys Translate(uint32_t logical);
  // Socket s's physical block of every logical block below NumBlocksProgGet.
  std::vector<uint32_t> TranslateAll(uint32_t socket);

  // ---- image and windows ------------------------------------------------
  // The image buffer, `Geometry().PageBytes()` bytes per page; by default
  // image_blocks x pages_per_blk pages where byte k of the page of image
  // offset O holds a pattern of (O + k) (see PatternByte). Built on first
  // use; page-data tests of the full-size device should use a smaller
  // geometry (or fewer image blocks) to stay fast.
  std::vector<unsigned char>& Image();
  static unsigned char PatternByte(uint64_t imageOffset);
  // A window over image bytes [imageOffset, imageOffset + bytes).
  ImagePageInfo Window(uint32_t imageOffset, uint32_t bytes, uint32_t startBlock = 0,
                       uint32_t numBlocks = 0);
  // The window over the whole image.
  ImagePageInfo WholeImage();
  PageData Page(uint32_t block, uint32_t page, ImagePageInfo& window);
  // Image offset of a pointer handed out into the harness's image buffer.
  uint64_t OffsetOf(const unsigned char* p) const;

  // ---- what the scheme did at the host ---------------------------------
  std::vector<std::string> EventLog() const;
  void ClearEventLog();
  std::string DebugOutput() const;
  void ClearDebugOutput();
  std::vector<SocketFailCall> SocketFails() const;
  // Host memory blocks still allocated.
  uint32_t HostBlocksOutstanding() const;

  // Runs f; returns the host error it raised, or nothing.
  static std::optional<HostErrorRaised> Raised(const std::function<void()>& f);

 private:
  SchemeGeometry geometry_;
  std::unique_ptr<sim::Programmer> programmer_;
  bool schemeFeatureCleared_ = false;
  size_t eventLogStart_ = 0;
  BadBlockMgr* scheme_ = nullptr;
  uint32_t markOffset_ = 0;
  std::vector<unsigned char> blockMap_;
  std::vector<unsigned char> image_;
  // Buffers handed to GetBlocksToMarkBad, as the engine's members.
  int markCounts_[4] = {0, 0, 0, 0};
  uint32_t* markBlocks_[4] = {nullptr, nullptr, nullptr, nullptr};
  int markTotal_ = 0;
  std::vector<unsigned char> markData_;
};

}  // namespace bbmtest
