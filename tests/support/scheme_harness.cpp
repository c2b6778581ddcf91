/*
 * Builds a bad-block scheme on a simulated host and makes the engine's calls on it directly, with
 * no engine running. A test sets up the host, calls Create, then PowerUp, and after that asks for
 * translations and page data. One scheme exists at a time, and building another destroys the one
 * before. The host's image source and the page windows read the same image buffer, so a pointer
 * returned by the scheme can be turned back into an image offset.
 */
#include "tests/support/scheme_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LM_Phapi.h"
#include "sim/hw/bus.h"
#include "sim/ose/kernel.h"
#include "sim/programmer.h"
#include "tests/support/host_fixture.h"

namespace bbmtest {

namespace {
const char* const kSchemeFeature = "Bad block handling type";
}

SchemeHarness::SchemeHarness(SchemeGeometry geometry) : geometry_(geometry) {
  testsupport::ResetModuleAndPlatform();
  programmer_ = std::make_unique<sim::Programmer>();
  LM_Phapi::LMRegisterAPI(&programmer_->Host());
  // All four sockets in the job, and the DUT register's enabled mask saying
  // so (the register block starts with no DUT enabled).
  programmer_->Host().SetJobMask(0xF);
  blockMap_.assign(geometry_.dev_blocks, 0);
  markData_.assign(geometry_.PageBytes(), 0xFF);
  // Reports how many bytes were copied: with 100 left and 512 asked for, 100; at or past the end,
  // 0. Image() is called inside, so the buffer is not filled before the host first reads it.
  programmer_->Host().SetImageSource([this](uint32_t offset, uint8_t* dst, uint32_t length) {
    const std::vector<unsigned char>& image = Image();
    if (offset >= image.size()) return 0u;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(length, image.size() - offset));
    std::copy(image.begin() + offset, image.begin() + offset + n, dst);
    return n;
  });
}

std::vector<unsigned char>& SchemeHarness::Image() {
  // Filled on first use: the module's whole device is half a gigabyte, and
  // most tests never touch page data.
  if (image_.empty()) {
    // The cast comes first so that the whole product is formed in size_t.
    image_.resize(static_cast<size_t>(geometry_.image_blocks) * geometry_.pages_per_blk *
                  geometry_.PageBytes());
    // Offsets 0, 1 and 256 get the values 0, 7 and 1.
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = PatternByte(i);
  }
  return image_;
}

SchemeHarness::~SchemeHarness() {
  // Must precede the allocation check, or buffers the live scheme still owns would count as left
  // behind.
  Destroy();
  sim::SimHost& host = programmer_->Host();
  for (const std::string& v : host.Violations()) ADD_FAILURE() << "host interface: " << v;
  if (host.OutstandingAllocations() != 0) {
    ADD_FAILURE() << host.OutstandingAllocations()
                  << " host memory blocks left allocated after the scheme was destroyed";
  }
  LM_Phapi::ModuleReset();
  programmer_.reset();
  sim::Bus::Instance().Clear();
}

sim::SimHost& SchemeHarness::Host() { return programmer_->Host(); }
FlashProgAPI& SchemeHarness::Api() { return programmer_->Host(); }

BadBlockMgr::BB_SCHEME_PARAMS SchemeHarness::Params() const {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = geometry_.dev_blocks;
  p.image_blocks = geometry_.image_blocks;
  p.pages_per_blk = geometry_.pages_per_blk;
  p.blk_bad_max = geometry_.blk_bad_max;
  p.page_size = geometry_.page_size;
  p.spare_size = geometry_.spare_size;
  p.flashapi_p = &programmer_->Host();
  p.dev_width = geometry_.dev_width;
  p.die_avail_start = geometry_.die_avail_start;
  p.die_image_start = geometry_.die_image_start;
  p.die_avail_end = geometry_.die_avail_end;
  p.die_image_end = geometry_.die_image_end;
  p.whole_avail_max = geometry_.whole_avail_max;
  return p;
}

// ---- host set-up --------------------------------------------------------

void SchemeHarness::SetFeature(const std::string& name, uint32_t value) {
  Host().SetFeature(name, value);
}

void SchemeHarness::ClearFeature(const std::string& name) {
  Host().ClearFeature(name);
  if (name == kSchemeFeature) schemeFeatureCleared_ = true;
}

// Changes only the host's text; the image buffer keeps its length.
void SchemeHarness::SetImageSize(uint32_t bytes) { Host().SetInfoText(18, std::to_string(bytes)); }

void SchemeHarness::SetActiveSockets(uint16_t mask) {
  for (uint32_t s = 0; s < 4; ++s) {
    // Socket numbers as the host takes them: index 0 is socket 4.
    Host().DutStateSet((mask & (1u << s)) != 0 ? 1 : 4, 4 - s);
  }
}

void SchemeHarness::SetSocketFailAnswer(int answer) {
  Host().ScriptSocketFailAnswers(std::vector<int>(256, answer));
}

void SchemeHarness::FailHostAllocation(uint32_t n) { Host().FailAllocation(n); }

// ---- the engine's calls -------------------------------------------------

BadBlockMgr* SchemeHarness::ConstructOnly(uint32_t id, char* featureName) {
  const std::string name = featureName != nullptr ? featureName : kSchemeFeature;
  uint32_t present = 0;
  // The id is only a default: a value already present, even one left by an earlier build, wins
  // over it. After ClearFeature on the scheme feature nothing is filled in, so Construct meets the
  // feature absent.
  if (!schemeFeatureCleared_ && Host().SFValueGet(name.c_str(), &present) == 0) {
    Host().SetFeature(name, id);
  }
  // Also nulls scheme_, so a raise inside Construct leaves no pointer to the destroyed scheme.
  Destroy();
  BadBlockMgr::BB_SCHEME_PARAMS params = Params();
  scheme_ = BadBlockMgr::Construct(&params, featureName);
  return scheme_;
}

// Uses the new scheme at once, so a test that expects none to be built calls ConstructOnly
// instead.
BadBlockMgr& SchemeHarness::Create(uint32_t id, char* featureName) {
  BadBlockMgr* s = ConstructOnly(id, featureName);
  EXPECT_NE(s, nullptr) << "no scheme built for ID " << id;
  markOffset_ = s->GetBadBlockMarkOffset();
  s->Initialize();
  s->NewImageDataNotify();
  return *s;
}

BadBlockMgr& SchemeHarness::Scheme() {
  EXPECT_NE(scheme_, nullptr) << "no scheme";
  return *scheme_;
}

// Replays the power-up sequence and returns the answer of BadBlocksReadNotify. The sockets' lists
// are merged first, so a block bad in sockets 0 and 2 is reported once, with mask 0x05; reports go
// out in ascending block order.
bool SchemeHarness::PowerUp(const BadBlocks& bad, bool acceptReportFailure) {
  BadBlockMgr& s = Scheme();
  std::fill(blockMap_.begin(), blockMap_.end(), 0);
  for (uint32_t socket = 0; socket < 4; ++socket) {
    for (uint32_t b : bad[socket]) {
      EXPECT_LT(b, geometry_.dev_blocks) << "bad block outside the device";
      // An entry outside the device fails the test but is kept out of the map, which has only
      // dev_blocks entries.
      if (b < geometry_.dev_blocks) blockMap_[b] |= static_cast<unsigned char>(1u << socket);
    }
  }
  // The lists are kept in members because PowerDown and Destroy hand the same arrays back for
  // clean-up.
  s.GetBlocksToMarkBad(markCounts_, markBlocks_, markData_.data(), &markTotal_);
  s.NewDevicesNotify();
  for (uint32_t b = 0; b < geometry_.dev_blocks; ++b) {
    if (blockMap_[b] == 0) continue;
    const int result = s.ReportBadBlock(blockMap_[b], b);
    // Here a refused report is raised through the host and ends the power-up early, so the caller
    // wraps PowerUp in Raised. Otherwise the refusal fails the test and the loop goes on.
    if (result != 0 && acceptReportFailure) {
      Api().ErrorRaise(LM_ERR_CONFIG, __LINE__, __FILE__, "Unknown error calling ReportBadBlock");
    }
    EXPECT_EQ(result, 0) << "ReportBadBlock of block " << b;
  }
  s.ReportBackBadBlock(blockMap_.data());
  s.PostBadBlockInfo();
  return s.BadBlocksReadNotify();
}

void SchemeHarness::PowerDown() { Scheme().CleanUpGetBlocksToMarkBad(markCounts_, markBlocks_); }

void SchemeHarness::Destroy() {
  if (scheme_ == nullptr) return;
  // Runs even if PowerDown already did or PowerUp never ran, so a scheme's clean-up has to accept
  // both.
  scheme_->CleanUpGetBlocksToMarkBad(markCounts_, markBlocks_);
  BadBlockMgr* s = scheme_;
  // Cleared before the deletion, so that a raise from DeleteObj cannot lead the harness destructor
  // to delete the object again.
  scheme_ = nullptr;
  s->DeleteObj();
}

std::string SchemeHarness::DestructorOutput() {
  // Earlier output is discarded, so the result holds just what the clean-up and the deletion
  // print.
  ClearDebugOutput();
  Destroy();
  return DebugOutput();
}

Phys SchemeHarness::Translate(uint32_t logical) {
  // Preset so that an entry the scheme leaves unwritten is not mistaken for block 0.
  uint32_t phys[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Scheme().BlockNumTranslate(logical, phys);
  return {phys[0], phys[1], phys[2], phys[3]};
}

std::vector<uint32_t> SchemeHarness::TranslateAll(uint32_t socket) {
  std::vector<uint32_t> out;
  // The scheme's own count sets the range, which may differ from image_blocks.
  const uint32_t n = Scheme().NumBlocksProgGet();
  out.reserve(n);
  for (uint32_t l = 0; l < n; ++l) out.push_back(Translate(l)[socket]);
  return out;
}

// ---- image and windows ----------------------------------------------------

unsigned char SchemeHarness::PatternByte(uint64_t imageOffset) {
  // Differs between neighbouring bytes and between pages of a block.
  return static_cast<unsigned char>((imageOffset * 7u) ^ (imageOffset >> 8) ^ (imageOffset >> 16));
}

ImagePageInfo SchemeHarness::Window(uint32_t imageOffset, uint32_t bytes, uint32_t startBlock,
                                    uint32_t numBlocks) {
  std::vector<unsigned char>& image = Image();
  // Added in 64 bits, so a sum past 32 bits cannot wrap and pass the check.
  EXPECT_LE(static_cast<uint64_t>(imageOffset) + bytes, image.size()) << "window past the image";
  ImagePageInfo w{};
  w.pBuffer = reinterpret_cast<uintptr_t>(image.data()) + imageOffset;
  // The last address is inclusive: a window of 0x800 bytes ends at pBuffer + 0x7FF. Both addresses
  // go stale if a test resizes the image.
  w.pBufferLast = w.pBuffer + bytes - 1;
  w.imageOffset = imageOffset;
  w.startBlock = startBlock;
  w.numBlocks = numBlocks;
  return w;
}

ImagePageInfo SchemeHarness::WholeImage() {
  return Window(0, static_cast<uint32_t>(Image().size()), 0, geometry_.image_blocks);
}

PageData SchemeHarness::Page(uint32_t block, uint32_t page, ImagePageInfo& window) {
  PageData d{BadBlockMgr::DATA_MODE_IMAGE, {nullptr, nullptr, nullptr, nullptr}};
  // Starts as null so a socket that gets no data can be told apart.
  unsigned char* data[4] = {nullptr, nullptr, nullptr, nullptr};
  Scheme().PageDataGet(block, page, d.mode, data, window);
  for (int s = 0; s < 4; ++s) d.data[s] = data[s];
  return d;
}

uint64_t SchemeHarness::OffsetOf(const unsigned char* p) const {
  // Reads image_ directly and so never fills it; before the first use of Image() no pointer
  // passes. Data from a scheme's own buffer fails here too.
  EXPECT_TRUE(p >= image_.data() && p < image_.data() + image_.size())
      << "pointer outside the image buffer";
  return static_cast<uint64_t>(p - image_.data());
}

// ---- records --------------------------------------------------------------

std::vector<std::string> SchemeHarness::EventLog() const {
  const auto& log = programmer_->Host().EventLog();
  // Skips the lines logged before the last ClearEventLog, which moves this start and leaves the
  // host's log whole.
  return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(eventLogStart_),
                                  log.end());
}

void SchemeHarness::ClearEventLog() { eventLogStart_ = programmer_->Host().EventLog().size(); }

std::string SchemeHarness::DebugOutput() const { return sim::ose::DebugOutput(); }
void SchemeHarness::ClearDebugOutput() { sim::ose::DebugClear(); }

std::vector<SocketFailCall> SchemeHarness::SocketFails() const {
  std::vector<SocketFailCall> out;
  for (const auto& f : programmer_->Host().SocketFails()) {
    out.push_back({f.op, f.mask, f.address, f.value});
  }
  return out;
}

uint32_t SchemeHarness::HostBlocksOutstanding() const {
  return static_cast<uint32_t>(programmer_->Host().OutstandingAllocations());
}

// Returns a copy of the host error, or nothing if f finished; other exceptions pass through.
std::optional<HostErrorRaised> SchemeHarness::Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const HostErrorRaised& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace bbmtest
