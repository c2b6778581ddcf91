// Fuzz target for the bad-block schemes: the input picks a registered
// scheme, a device shape, the special features the scheme asks for, the
// bad blocks of each socket, what the devices hold where the scheme reads
// them itself, and the image windows of a few operations; the scheme is
// then driven through the scheme harness in the engine's call order and
// destroyed.
//
// A raised host error is a legitimate end of a run. Findings are what the
// sanitizers report, crashes and hangs, a harness check that fails (a
// non-zero ReportBadBlock, broken host rules such as an event-log line over
// 85 characters), host memory left allocated after the scheme is
// destroyed, a page pointer outside the window, and a special mark
// promised but not given.
//
// Input: byte 0 chooses the scheme among the registry's entries (every
// registered scheme takes part, also ones added later); the rest is read
// through FuzzedDataProvider as the run asks for values.
#include <fuzzer/FuzzedDataProvider.h>
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ImagePageInfo.h"
#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SpecialBBmark.h"
#include "sim/host/sim_host.h"
#include "tests/support/scheme_harness.h"

namespace {

// The scheme ID of the running input, named in a finding.
uint32_t g_runningId = 0;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "scheme fuzz finding (scheme %u): %s\n", g_runningId, what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The harness reports broken expectations through GoogleTest; here every
// failure is a finding.
class AbortOnFailure : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& r) override {
    if (r.failed()) {
      Finding(std::string("harness check at ") + (r.file_name() != nullptr ? r.file_name() : "?") +
              ":" + std::to_string(r.line_number()) + ": " + r.summary());
    }
  }
};

// The scheme object lives in the module's static buffer, where the address
// sanitizer sees no bounds: while a scheme exists, the rest of the buffer
// after its block is poisoned, so a write past the object is reported.
class StaticBufferGuard {
 public:
  void Arm() {
    void* next = LM_Phapi::AlignedBufGet(1);
    LM_Phapi::AlignedBufFree(next);
    from_ = static_cast<unsigned char*>(next);
    ASAN_POISON_MEMORY_REGION(from_, End() - from_);
  }
  ~StaticBufferGuard() {
    if (from_ != nullptr) ASAN_UNPOISON_MEMORY_REGION(from_, End() - from_);
  }

 private:
  static unsigned char* End() {
    return reinterpret_cast<unsigned char*>(LM_Phapi::QbHeapStart()) + LM_Phapi::kQbHeapSize;
  }
  unsigned char* from_ = nullptr;
};

// ---- the schemes ---------------------------------------------------------

uint32_t RegisteredId(int index) {
  void* answer = nullptr;
  BadBlockMgr::BBQ_Ptrs[index](BadBlockMgr::BB_QUERY_ID, &answer);
  return BBSchemeQueryId(answer);
}

// Runs per scheme ID and how many of them got past power-up, printed when
// the fuzzer ends so a run shows that every registered scheme took part.
struct Tally {
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> runs;
  // Per scheme ID, how often each error text ended a run.
  std::map<uint32_t, std::map<std::string, uint64_t>> raised;

  std::string TopRaise(uint32_t id) const {
    auto it = raised.find(id);
    if (it == raised.end()) return std::string();
    auto top = it->second.begin();
    for (auto r = it->second.begin(); r != it->second.end(); ++r) {
      if (r->second > top->second) top = r;
    }
    return top->first;
  }

  ~Tally() {
    if (runs.empty()) return;
    int missing = 0;
    std::string missed;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
      const uint32_t id = RegisteredId(i);
      if (runs.count(id) == 0) {
        ++missing;
        missed += " " + std::to_string(id);
      }
    }
    std::fprintf(stderr, "scheme fuzz: %d of %d registered schemes run%s%s\n",
                 BadBlockMgr::iNumBBQEntries - missing, BadBlockMgr::iNumBBQEntries,
                 missing != 0 ? "; never run:" : "", missed.c_str());
    for (const auto& r : runs) {
      std::fprintf(stderr, "  scheme %3u: %8llu runs, %8llu past power-up; raised most: %s\n",
                   r.first, static_cast<unsigned long long>(r.second.first),
                   static_cast<unsigned long long>(r.second.second), TopRaise(r.first).c_str());
    }
  }
};
Tally tally;

// ---- device shapes ---------------------------------------------------------

// The construction record's device values: dev_blocks, image_blocks,
// pages_per_blk, blk_bad_max, page_size and spare_size (words), dev_width.
using Shape = bbmtest::SchemeGeometry;

const Shape kShapes[] = {
    {2048, 4, 64, 40, 2048, 64, 16},  // the module's device, a short image
    {256, 24, 4, 8, 2048, 64, 16},    // few pages per block
    {128, 16, 16, 6, 256, 8, 16},     // small page
    {64, 16, 8, 4, 512, 16, 8},       // 8-bit bus
    {128, 8, 16, 8, 2048, 64, 8},     // 8-bit bus, large page
    {64, 2, 128, 4, 512, 16, 8},      // many pages per block
    {32, 48, 2, 4, 512, 16, 8},       // image larger than the device
    {4, 4, 2, 40, 2048, 64, 16},      // fewer blocks than bad blocks allowed
    {128, 2, 24, 8, 1024, 32, 16},    // 64 spare bytes on a 16-bit bus, 24 pages per block
    {32, 32, 8, 4, 2048, 64, 8},      // 2048 + 64-byte pages, the image covering the device
    {32, 32, 4, 4, 4096, 224, 8},     // 4096 + 224-byte pages, the image covering the device
    {2048, 2048, 2, 40, 256, 16, 16}, // the module's block count on small pages, a full image
};

// ---- special features ---------------------------------------------------------

// Values worth trying for a feature whose meaning the name gives away;
// every other feature gets the generic choice below.
struct FeatureValues {
  const char* name;
  std::vector<uint32_t> values;
};

const std::vector<FeatureValues>& FeatureTable() {
  static const std::vector<FeatureValues> table = {
      {"Spare area", {0, 1, 2}},
      {"Bad Block Marker Offset", {0, 1, 2, 5, 6, 11, 63, 64, 65, 0xFFFF}},
      {"Bad Block Mark Masks", {0, 0xFF, 0xFF00, 0xFFFF, 0x10000}},
      {"Bad Block Flag Type", {0, 1}},
      {"FMD Version", {0, 0x500}},
      {"Feature set", {0, 1, 2, 3}},
      {"ECC Version", {1, 2}},
      {"Version", {1, 2}},
      {"BB Mark position", {0, 5, 10, 63, 64, 0xFFFFFFFFu}},
      {"SWP: Special Range Start Block", {0, 2, 3, 509}},
      {"SWP: Special Range End Block", {1, 3, 5, 3708}},
      {"Bad Block Table Size", {2, 4, 8, 40}},
      {"Bit Mask Table Size", {4, 8, 32, 256}},
      {"Lex: Number of Reserved blocks", {0, 2, 4, 8, 16}},
      {"Lex: Data Swap Mode", {0, 1, 2}},
  };
  return table;
}

class FeatureSource {
 public:
  FeatureSource(FuzzedDataProvider& in, const Shape& shape) : in_(in), shape_(shape) {}

  bool Answer(const std::string& name, uint32_t* value) {
    // The harness sets the scheme's own selector.
    if (name == "Bad block handling type") return false;
    // The MediaTek WCT scheme's partition count, refused above 16, and
    // its map table: an image offset or a main-area position of a block.
    if (name == "Max Partitions") {
      *value = in_.ConsumeIntegralInRange<uint32_t>(0, 17);
      return true;
    }
    if (name == "Map Table Offset") {
      const uint32_t unit = shape_.dev_width / 8u;
      const uint32_t words = in_.ConsumeBool() ? shape_.page_size : shape_.page_size + shape_.spare_size;
      *value = in_.ConsumeIntegralInRange<uint32_t>(0, shape_.image_blocks) * shape_.pages_per_blk *
               unit * words;
      return true;
    }
    // A partition scheme reads dozens of mandatory partition keys; absent
    // as often as other features (and whenever the input has run out),
    // they would all be present almost never.
    // Most partitions unused (0xFFFFFFFF), so that the used ones can form
    // a layout the scheme accepts.
    if (name.find("Partition Number") != std::string::npos || name == "QMP Max Partitions") {
      // A count of partitions, most often one the scheme takes (up to 17,
      // or 28 and 29 around the largest family's limit).
      // An input that has run out gives 0 (SMP) or 1 (QMP Max Partitions,
      // which refuses 0).
      *value = in_.ConsumeIntegralInRange<uint32_t>(0, 19);
      if (name == "QMP Max Partitions") *value = (*value + 1) % 20;
      if (*value >= 18) *value += 10;
      return true;
    } else if (name == "QMP Data Offset") {
      // On a block boundary (device units: bus words with the spare area)
      // or just past one.
      const uint32_t units = shape_.pages_per_blk * (shape_.page_size + shape_.spare_size);
      *value = in_.ConsumeIntegralInRange<uint32_t>(0, 3) * units + (in_.ConsumeBool() ? 1 : 0);
      return true;
    } else if (name.rfind("SMP Partition ", 0) == 0 || name.rfind("QMP Partition 0 ", 0) == 0) {
      // Counted families and the first partition of the keys numbered
      // from 0 are used partitions: a value the layout can take.
      *value = Generic();
      return true;
    } else if (name.find("Partition") != std::string::npos) {
      const int pick = in_.ConsumeIntegralInRange(0, 63);
      if (pick == 63) return false;
      *value = pick < 40 ? 0xFFFFFFFFu : Generic();
      return true;
    } else if (in_.ConsumeIntegralInRange(0, IsAreaSetting(name) ? 63 : 3) == 0) {
      return false;
    }
    // A reserved area at the device end: its start and size drawn from
    // the same few sizes, so that they often agree.
    if (name == "RBA area: Start block" || name == "RBA area: Number of blocks") {
      const uint32_t sizes[] = {2, 6, 8, 40};
      const uint32_t n = sizes[in_.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
      *value = name == "RBA area: Number of blocks" ? n : shape_.dev_blocks - n;
      return true;
    }
    for (const FeatureValues& f : FeatureTable()) {
      if (name == f.name) {
        *value = f.values[in_.ConsumeIntegralInRange<size_t>(0, f.values.size() - 1)];
        return true;
      }
    }
    *value = Generic();
    return true;
  }

 private:
  uint32_t Generic() {
    switch (in_.ConsumeIntegralInRange(0, 4)) {
      case 0:
        return in_.ConsumeIntegralInRange<uint32_t>(0, 8);
      case 1:
        return in_.ConsumeIntegralInRange<uint32_t>(0, shape_.dev_blocks + 2);
      case 2: {
        const uint32_t edges[] = {0xFFFFFFFFu,
                                  0x80000000u,
                                  0x7FFFFFFFu,
                                  0xFFFFu,
                                  0x10000u,
                                  shape_.dev_blocks,
                                  shape_.image_blocks,
                                  shape_.pages_per_blk,
                                  shape_.dev_blocks - shape_.blk_bad_max,
                                  shape_.dev_blocks * shape_.pages_per_blk};
        return edges[in_.ConsumeIntegralInRange<size_t>(0, std::size(edges) - 1)];
      }
      case 3:
        return in_.ConsumeIntegralInRange<uint32_t>(0, 0xFFFF);
      default:
        return in_.ConsumeIntegral<uint32_t>();
    }
  }

  // The XSR schemes' mandatory area and control settings, and the table
  // sizes and Lexmark settings that other schemes cannot start without:
  // absent now and then only, so that a run gets past Initialize.
  static bool IsAreaSetting(const std::string& name) {
    for (const char* prefix : {"RBA area:", "UBA area:", "Unlocked area:", "OS:", "LPCB location",
                               "EPIA", "BootCode", "NumOfPartEntry", "Partition Table Format",
                               "Bad Block Table Size", "Bit Mask Table Size", "Lex: "}) {
      if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  FuzzedDataProvider& in_;
  const Shape& shape_;
};

// ---- devices ------------------------------------------------------------------

// What the devices hold where a page-check or table-style scheme reads
// them: a bad block reads all zeros; the other blocks of a programmed
// socket repeat the input's content words, those of a blank one are erased.
class Devices {
 public:
  Devices(FuzzedDataProvider& in, const bbmtest::BadBlocks& bad, uint32_t pageWords)
      : bad_(bad), pageWords_(pageWords) {
    programmed_ = in.ConsumeIntegralInRange<uint32_t>(0, 15);
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 512));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      content_.push_back(static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    }
    if (content_.empty()) content_.push_back(0xFFFF);
  }

  uint16_t Word(uint32_t socket, uint32_t block, uint32_t w) const {
    return WordOf(Bad(socket, block), socket, w);
  }
  // The same in two steps, so a page's words need not look the list up
  // each.
  bool Bad(uint32_t socket, uint32_t block) const {
    const std::vector<uint32_t>& list = bad_[socket];
    return std::find(list.begin(), list.end(), block) != list.end();
  }
  uint16_t WordOf(bool bad, uint32_t socket, uint32_t w) const {
    if (bad) return 0;
    if ((programmed_ & (1u << socket)) == 0) return 0xFFFF;
    return content_[w % content_.size()];
  }
  uint32_t PageWords() const { return pageWords_; }

 private:
  const bbmtest::BadBlocks& bad_;
  uint32_t pageWords_;
  uint32_t programmed_ = 0;
  std::vector<uint16_t> content_;
};

// ---- one run ---------------------------------------------------------------------

class Run {
 public:
  Run(FuzzedDataProvider& in, const Shape& shape)
      : in_(in), shape_(shape), features_(in, shape), harness_(Geometry(in, shape)) {}

  void Go(uint32_t id) {
    SetUpHost();
    bbmtest::BadBlocks bad = BadLists();
    try {
      // The harness's Create, with the guard armed as soon as the object
      // exists.
      BadBlockMgr* scheme = harness_.ConstructOnly(id);
      if (scheme == nullptr) Finding("no scheme built for registered ID " + std::to_string(id));
      guard_.Arm();
      scheme->GetBadBlockMarkOffset();
      scheme->Initialize();
      scheme->NewImageDataNotify();
      // One or two power cycles on the same object; the last one's
      // power-down is part of the destruction.
      const int cycles = in_.ConsumeIntegralInRange(1, 2);
      for (int c = 1; c <= cycles; ++c) {
        if (c > 1) {
          harness_.PowerDown();
          bad = BadLists();
        }
        if (!Detect(bad)) return;
        if (harness_.PowerUp(bad, true)) return;
        if (c == 1) ++tally.runs[id].second;
        Queries();
        // An operation that raised ends; the host may go on with the next.
        const int ops = in_.ConsumeIntegralInRange(1, 4);
        for (int k = 0; k < ops; ++k) {
          try {
            Operation();
          } catch (const HostErrorRaised& e) {
            Count(id, e);
          }
        }
        // Power-down reads the marks again when the scheme reads them.
        if (detection_ != 0 && !Detect(bad)) return;
      }
      TranslateAny();
    } catch (const HostErrorRaised& e) {
      // A legitimate end of the run; the scheme is destroyed below.
      Count(id, e);
    }
  }

  static void Count(uint32_t id, const HostErrorRaised& e) {
    ++tally.raised[id][std::to_string(e.code) + " " + e.text];
  }

  // Destroys the scheme (also after a raise) and checks what it left.
  void End() {
    try {
      harness_.Destroy();
    } catch (const HostErrorRaised& e) {
      Finding(std::string("error raised while destroying the scheme: ") + e.text);
    }
    for (const std::string& v : harness_.Host().Violations()) Finding("host interface: " + v);
    if (harness_.HostBlocksOutstanding() != 0) {
      Finding(std::to_string(harness_.HostBlocksOutstanding()) +
              " host memory blocks left allocated after the scheme was destroyed");
    }
  }

 private:
  // The shape, with the most bad blocks a socket may have taken from the
  // input now and then (the user may lower the device's figure).
  static bbmtest::SchemeGeometry Geometry(FuzzedDataProvider& in, const Shape& s) {
    bbmtest::SchemeGeometry g = s;
    if (in.ConsumeBool()) g.blk_bad_max = in.ConsumeIntegralInRange<uint32_t>(0, s.dev_blocks - 1);
    return g;
  }

  uint32_t PageBytes() const { return harness_.Geometry().PageBytes(); }
  uint32_t BlockBytes() const { return PageBytes() * shape_.pages_per_blk; }
  uint32_t WordBytes() const { return shape_.dev_width / 8u; }

  void SetUpHost() {
    sim::SimHost& host = harness_.Host();
    host.SetFeatureSource(
        [this](const std::string& name, uint32_t* value) { return features_.Answer(name, value); });
    if (in_.ConsumeBool()) {
      const uint32_t image = shape_.image_blocks * BlockBytes();
      const uint32_t sizes[] = {image, image - 1, image + 1, 0, BlockBytes(), 0xFFFFFFFFu};
      harness_.SetImageSize(sizes[in_.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)]);
    }
    if (in_.ConsumeBool()) FillImage();
    if (in_.ConsumeBool()) harness_.SetActiveSockets(in_.ConsumeIntegralInRange<uint16_t>(0, 15));
    if (in_.ConsumeBool()) harness_.SetSocketFailAnswer(in_.ConsumeIntegralInRange(0, 1));
    if (in_.ConsumeBool()) harness_.FailHostAllocation(in_.ConsumeIntegralInRange<uint32_t>(1, 8));
    host.SetOperationCode(in_.ConsumeIntegralInRange<uint32_t>(0, 5));
    detection_ = in_.ConsumeIntegralInRange<uint32_t>(0, 2);
    if (detection_ != 0) host.SetFeature("bad block detection", detection_);
  }

  // Signatures the schemes look for in the image, so that a patch can
  // carry one.
  static std::vector<uint8_t> Magic(uint8_t pick) {
    static const std::vector<std::vector<uint8_t>> kMagic = {
        {0xB1, 0xB1, 0x0D, 0x40},  // i.MX DPS structure
        {'B', 'A', 'D', 'T'},      // i.MX bad-block list page
    };
    return kMagic[pick % kMagic.size()];
  }

  // A run of little-endian u32 of the kind file-system headers and block
  // lists hold (small counts, block << 8 | group), in the device's byte
  // order (16-bit words exchanged on a 16-bit bus).
  std::vector<uint8_t> Words() {
    const int n = in_.ConsumeIntegralInRange(1, 64);
    std::vector<uint8_t> out;
    for (int k = 0; k < n; ++k) {
      const uint32_t v =
          in_.ConsumeBool()
              ? in_.ConsumeIntegralInRange<uint32_t>(0, 31)
              : in_.ConsumeIntegralInRange<uint32_t>(0, shape_.dev_blocks) << 8 |
                    in_.ConsumeIntegralInRange<uint32_t>(0, 3);
      for (uint32_t j = 0; j < 4; ++j) out.push_back(static_cast<uint8_t>(v >> (8 * j)));
    }
    if (WordBytes() == 2) {
      for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    }
    return out;
  }

  // The image the host's ImageRead answers from (schemes that read pages
  // outside the engine's window): one fill byte and a few patches.
  void FillImage() {
    std::vector<unsigned char>& image = harness_.Image();
    std::fill(image.begin(), image.end(), in_.ConsumeBool() ? 0xFF : 0x00);
    const int patches = in_.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < patches && !image.empty(); ++k) {
      // At any byte, or at the start of a page, where structures begin.
      const size_t pageBytes = harness_.Geometry().PageBytes();
      const size_t at = in_.ConsumeBool()
                            ? in_.ConsumeIntegralInRange<size_t>(0, image.size() - 1)
                            : in_.ConsumeIntegralInRange<size_t>(0, (image.size() - 1) / pageBytes) *
                                  pageBytes;
      const int kind = in_.ConsumeIntegralInRange(0, 2);
      const std::vector<uint8_t> patch =
          kind == 0   ? in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange(0, 256))
          : kind == 1 ? Magic(in_.ConsumeIntegral<uint8_t>())
                      : Words();
      const size_t n = std::min(patch.size(), image.size() - at);
      std::copy(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(n),
                image.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }

  bbmtest::BadBlocks BadLists() {
    bbmtest::BadBlocks bad;
    for (std::vector<uint32_t>& list : bad) {
      const uint32_t n = in_.ConsumeIntegralInRange<uint32_t>(
          0, std::min(harness_.Geometry().blk_bad_max + 3, shape_.dev_blocks));
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t b = in_.ConsumeIntegralInRange<uint32_t>(0, shape_.dev_blocks - 1);
        if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
      }
    }
    return bad;
  }

  // The engine's detection with "bad block detection" set: the scheme's
  // own style reads the devices, and its block map may replace the marks.
  // False when the engine would end power-up here.
  bool Detect(bbmtest::BadBlocks& bad) {
    if (detection_ == 0) {
      SpecialMark(bad);
      return true;
    }
    BadBlockMgr& s = harness_.Scheme();
    const BBMARK_STYLE_E style = s.BB_QueryStyle();
    if (style != BBMARK_DEFAULT && style != BBMARK_PAGECHECK && style != BBMARK_TABLE) return false;
    s.BB_InitialHandleBBMark();
    if (style == BBMARK_DEFAULT) {
      SpecialMark(bad);
      return true;
    }
    const Devices devices(in_, bad, shape_.page_size + shape_.spare_size);
    if (style == BBMARK_TABLE) {
      TableReads(s, devices);
    } else {
      PageChecks(s, devices);
    }
    std::vector<unsigned char> map(shape_.dev_blocks, 0);
    if (s.BB_GetBadBlockInfo(map.data()) == 0) {
      if (detection_ == 1) return false;
      SpecialMark(bad);
      return true;
    }
    for (uint32_t socket = 0; socket < 4; ++socket) {
      bad[socket].clear();
      for (uint32_t b = 0; b < shape_.dev_blocks; ++b) {
        if (map[b] & (1u << socket)) bad[socket].push_back(b);
      }
    }
    return true;
  }

  void TableReads(BadBlockMgr& s, const Devices& devices) {
    const uint32_t words = devices.PageWords();
    std::vector<std::vector<uint16_t>> pages(4, std::vector<uint16_t>(words));
    uint16_t* p[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
    const int n = s.BB_TableGetNumPages();
    for (int i = 0; i < n && static_cast<uint32_t>(i) < shape_.pages_per_blk * shape_.dev_blocks;
         ++i) {
      int block = 0;
      int page = 0;
      s.BB_TableQueryPage(i, block, page);
      for (uint32_t socket = 0; socket < 4; ++socket) {
        for (uint32_t w = 0; w < words; ++w) {
          pages[socket][w] = devices.Word(socket, static_cast<uint32_t>(block), w);
        }
      }
      if (!s.BB_TableAnalyzeResult(i, p)) break;
    }
  }

  void PageChecks(BadBlockMgr& s, const Devices& devices) {
    const uint32_t words = devices.PageWords();
    std::vector<uint16_t> expected(words), masks(words), results(words);
    const uint16_t active = BadBlockMgr::ActiveDUTMask();
    for (uint32_t b = 0; b < shape_.dev_blocks; ++b) {
      const int block = static_cast<int>(b);
      for (int p = 0;
           p < s.BB_MarkGetNumPages(block) && static_cast<uint32_t>(p) < shape_.pages_per_blk;
           ++p) {
        int page = 0;
        s.BB_MarkQueryPage(p, block, page, expected.data(), masks.data());
        // A socket's flag is set where its word differs from the expected
        // one in a bit the mask does not ignore.
        bool bad[4];
        for (uint32_t socket = 0; socket < 4; ++socket) bad[socket] = devices.Bad(socket, b);
        for (uint32_t w = 0; w < words; ++w) {
          uint16_t flags = 0;
          if (masks[w] != 0xFFFF) {
            for (uint32_t socket = 0; socket < 4; ++socket) {
              const uint16_t word = devices.WordOf(bad[socket], socket, w);
              if ((word ^ expected[w]) & ~masks[w]) flags |= 1u << socket;
            }
          }
          results[w] = flags;
        }
        const uint16_t r = s.BB_MarkAnalyzePageResult(p, block, results.data());
        if ((r >> 8) & active) return;
      }
    }
  }

  // The default scan's look at the special mark: the record is walked
  // over a spare area as the engine walks it over the devices.
  void SpecialMark(const bbmtest::BadBlocks&) {
    BadBlockMgr& s = harness_.Scheme();
    if (!s.HasSpecialBBmark()) return;
    const uint16_t* record = s.GetSpecialBBmark();
    if (record == nullptr) Finding("HasSpecialBBmark is true but GetSpecialBBmark is null");
    const std::vector<unsigned char> spare(shape_.spare_size * WordBytes(), 0x00);
    const unsigned char* spares[4] = {spare.data(), spare.data(), spare.data(), spare.data()};
    SpecialBBmarkTestSpare(record, shape_.spare_size, spares, static_cast<uint32_t>(spare.size()),
                           WordBytes());
  }

  void Queries() {
    BadBlockMgr& s = harness_.Scheme();
    s.FillBadBlocksWithZeros();
    s.EraseBadBlockBeforeFillWithZeros();
    s.BBMDisturbBlankCheck();
    const int preProg = s.GetNumBlocksPreProg();
    for (int i = 0; i < preProg && i < 64; ++i) {
      uint32_t phys[4] = {0, 0, 0, 0};
      s.GetPreProgBlock(static_cast<uint32_t>(i), phys);
    }
    uint32_t value = 0;
    s.GetPIValue(&value, in_.ConsumeIntegralInRange<uint32_t>(0, 8));
  }

  // One program, verify or read over a window of the image, as the engine
  // walks it: every block of the window the scheme covers, every page.
  void Operation() {
    BadBlockMgr& s = harness_.Scheme();
    const bool read = in_.ConsumeBool();
    const uint32_t count = read ? s.NumBlocksReadGet() : s.NumBlocksProgGet();
    const uint32_t limit = std::min<uint32_t>(count, shape_.dev_blocks + 2);
    const uint32_t start = in_.ConsumeIntegralInRange<uint32_t>(0, limit);
    const uint32_t blocks = in_.ConsumeIntegralInRange<uint32_t>(1, 4);
    // Usually the window starts at its first block's image offset; now and
    // then it is moved or cut short.
    uint32_t offset = start * BlockBytes();
    uint32_t bytes = blocks * BlockBytes();
    if (in_.ConsumeBool()) offset += in_.ConsumeIntegralInRange<uint32_t>(0, PageBytes());
    if (in_.ConsumeBool()) bytes -= in_.ConsumeIntegralInRange<uint32_t>(0, PageBytes());
    std::vector<unsigned char> buffer = WindowContent(bytes);
    ImagePageInfo window{};
    window.pBuffer = reinterpret_cast<uintptr_t>(buffer.data());
    window.pBufferLast = window.pBuffer + bytes - 1;
    window.imageOffset = offset;
    window.startBlock = start;
    window.numBlocks = blocks;
    const uint32_t end = std::min(start + blocks, count);
    for (uint32_t b = start; b < end; ++b) {
      harness_.Translate(b);
      s.QueryExpOnChipECCState(b);
      for (uint32_t p = 0; p < shape_.pages_per_blk; ++p) {
        if (read) {
          ReadPage(s, b, p, window);
        } else {
          ProgramPage(s, b, p, window);
        }
      }
    }
    if (read) s.NewImageDataNotify();
  }

  std::vector<unsigned char> WindowContent(uint32_t bytes) {
    std::vector<unsigned char> buffer(bytes, in_.ConsumeBool() ? 0xFF : 0x00);
    const int patches = in_.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < patches && bytes != 0; ++k) {
      const uint32_t at = in_.ConsumeIntegralInRange<uint32_t>(0, bytes - 1);
      const std::vector<uint8_t> patch =
          in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange(0, 256));
      const size_t n = std::min<size_t>(patch.size(), bytes - at);
      std::copy(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin() + at);
    }
    return buffer;
  }

  // Program and verify read the words the scheme counts from each page it
  // hands out; image pages must lie inside the window.
  void ProgramPage(BadBlockMgr& s, uint32_t b, uint32_t p, ImagePageInfo& window) {
    const uint32_t bytes = s.NumWordsProgPerPageGet(b, p) * WordBytes();
    const bbmtest::PageData d = harness_.Page(b, p, window);
    const int buffers = d.mode == BadBlockMgr::DATA_MODE_IMAGE ? 1 : 4;
    for (int k = 0; k < buffers; ++k) {
      if (d.data[k] == nullptr) continue;
      if (d.mode == BadBlockMgr::DATA_MODE_IMAGE) InsideWindow(d.data[k], bytes, window, b, p);
      Touch(d.data[k], bytes);
    }
  }

  // Read stores the words the scheme counts where it says.
  void ReadPage(BadBlockMgr& s, uint32_t b, uint32_t p, ImagePageInfo& window) {
    const uint32_t bytes = s.NumWordsReadPerPageGet(b, p) * WordBytes();
    unsigned char* buffer = nullptr;
    s.PageDataGetRead(b, p, buffer, window);
    if (buffer == nullptr) return;
    std::fill(buffer, buffer + bytes, static_cast<unsigned char>(0xA5));
  }

  static void InsideWindow(const unsigned char* q, uint32_t bytes, const ImagePageInfo& w,
                           uint32_t b, uint32_t p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(q);
    if (a < w.pBuffer || (bytes != 0 && a + bytes - 1 > w.pBufferLast)) {
      Finding("image page of block " + std::to_string(b) + " page " + std::to_string(p) +
              " outside the window");
    }
  }

  static void Touch(const unsigned char* q, uint32_t bytes) {
    volatile unsigned char sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum = static_cast<unsigned char>(sum + q[i]);
  }

  // Translations of any logical block, as a host range past the scheme's
  // count asks; the first raise ends the run.
  void TranslateAny() {
    const int n = in_.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < n; ++k) harness_.Translate(in_.ConsumeIntegral<uint32_t>());
  }

  FuzzedDataProvider& in_;
  const Shape& shape_;
  FeatureSource features_;
  bbmtest::SchemeHarness harness_;
  StaticBufferGuard guard_;  // declared after the harness: lifted before it resets the buffer
  uint32_t detection_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing::UnitTest::GetInstance()->listeners().Append(new AbortOnFailure);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || BadBlockMgr::iNumBBQEntries == 0) return 0;
  const uint32_t id = RegisteredId(data[0] % BadBlockMgr::iNumBBQEntries);
  g_runningId = id;
  FuzzedDataProvider in(data + 1, size - 1);
  const Shape& shape = kShapes[in.ConsumeIntegralInRange<size_t>(0, std::size(kShapes) - 1)];
  ++tally.runs[id].first;
  Run run(in, shape);
  run.Go(id);
  run.End();
  return 0;
}
