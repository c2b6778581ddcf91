// The algorithm interface classes: defaults, bodies and the destroyer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FlashAlg64"
#include "LM_Phapi.h"
#include "sim/hw/address_map.h"
#include "sim/ose/kernel.h"
#include "tests/lm/test_algorithms.h"
#include "tests/support/host_fixture.h"

namespace {

using lmtest::CountingAlg;
using testsupport::CatchRaise;

class Interfaces : public testsupport::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    CountingAlg::destroyed = 0;
    CountingAlg::heapDeletes = 0;
  }
};

struct DefaultCase {
  const char* name;
  // One call shape for every default: the result is turned into an int, and the void functions
  // return -1 so that they fit the table too.
  std::function<int(CountingAlg&)> call;
  const char* header;
  int fallback;  // returned when the raise comes back
};

// Builds one row per default body, with the header its raise must name and the value it returns if
// the raise comes back. A new default in either interface needs a row here to be covered by the
// two tests that walk this table.
std::vector<DefaultCase> Defaults() {
  // Static because the stored lambdas refer to it after this function has returned. The two
  // helpers below are safe for another reason: they are captured by copy.
  static ImagePageInfo window{};
  const char* fa = "include/FlashAlg";
  const char* fa64 = "include/FlashAlg64";
  // Calling through a chosen base selects the intended overload. Program, Verify and Read exist in
  // FlashAlg without arguments and in the paging part with a window.
  auto asFlash = [](CountingAlg& a) -> FlashAlg& { return a; };
  auto asPaging = [](CountingAlg& a) -> AlgImagePaging& { return a; };
  return {
      {"PowerUp", [=](CountingAlg& a) { asFlash(a).PowerUp(); return -1; }, fa, -1},
      {"PowerDown", [=](CountingAlg& a) { asFlash(a).PowerDown(); return -1; }, fa, -1},
      {"IDCheck", [=](CountingAlg& a) { return asFlash(a).IDCheck(); }, fa, 0},
      {"BlankCheck", [=](CountingAlg& a) { return asFlash(a).BlankCheck(); }, fa, 2},
      {"Erase", [=](CountingAlg& a) { return asFlash(a).Erase(); }, fa, 2},
      {"Program", [=](CountingAlg& a) { return asFlash(a).Program(); }, fa, 2},
      {"Protect", [=](CountingAlg& a) { return asFlash(a).Protect(); }, fa, 2},
      {"Verify", [=](CountingAlg& a) { return asFlash(a).Verify(); }, fa, 2},
      {"Read", [=](CountingAlg& a) { return asFlash(a).Read(); }, fa, 2},
      {"Function1", [=](CountingAlg& a) { return asFlash(a).Function1(nullptr, 0); }, fa, 0},
      {"Function2", [=](CountingAlg& a) { return asFlash(a).Function2(nullptr, 0); }, fa, 0},
      {"Function3", [=](CountingAlg& a) { return asFlash(a).Function3(nullptr, 0); }, fa, 0},
      {"Op1", [=](CountingAlg& a) { return asFlash(a).Op1(nullptr, 0); }, fa, 0},
      {"Op2", [=](CountingAlg& a) { return asFlash(a).Op2(nullptr, 0); }, fa, 0},
      {"Op3", [=](CountingAlg& a) { return asFlash(a).Op3(nullptr, 0); }, fa, 0},
      {"EraseBlock", [=](CountingAlg& a) { return asFlash(a).EraseBlock(1); }, fa, 0},
      {"ProgramBlock", [=](CountingAlg& a) { return asFlash(a).ProgramBlock(1); }, fa, 0},
      {"ProtectBlock", [=](CountingAlg& a) { return asFlash(a).ProtectBlock(1); }, fa, 0},
      {"Program(window)", [=](CountingAlg& a) { return asPaging(a).Program(window); }, fa64, 2},
      {"Verify(window)", [=](CountingAlg& a) { return asPaging(a).Verify(window); }, fa64, 2},
      {"Read(window)", [=](CountingAlg& a) { return asPaging(a).Read(window); }, fa64, 2},
      {"VerifySecProt", [=](CountingAlg& a) { return asPaging(a).VerifySecProt(); }, fa64, 2},
      {"ReadSecProt", [](CountingAlg& a) { return a.ReadSecProt(); }, fa64, 2},
  };
}

TEST_F(Interfaces, EveryDefaultRaisesNotSupportedWithItsHeader) {
  CountingAlg alg;
  // The host must be set before the calls, since the raises are recorded by it and caught through
  // it.
  alg.ProgApiPtrSet(&host());
  std::vector<uint32_t> lines;
  for (const DefaultCase& c : Defaults()) {
    // The raise leaves the call before it can return, so the fallback values are not checked here
    // but in the test without a host table.
    const testsupport::Raised r = CatchRaise([&] { c.call(alg); });
    EXPECT_TRUE(r.raised) << c.name;
    EXPECT_EQ(r.code, 33u) << c.name;
    EXPECT_EQ(r.file, c.header) << c.name;
    EXPECT_GT(r.line, 0u) << c.name;
    lines.push_back(r.line);
  }
  for (const sim::RaisedError& e : host().Errors()) EXPECT_FALSE(e.hasText);
  // Each default raises from its own line.
  std::sort(lines.begin(), lines.end());
  // After sorting, equal numbers are neighbours, so adjacent_find reaches the end only if no two
  // match. The lines of both headers share this one list, so the check also covers a number used
  // in each of them.
  EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
}

TEST_F(Interfaces, DefaultsWithoutHostTablePrintAndAnswer) {
  LM_Phapi::LMRegisterAPI(nullptr);
  CountingAlg alg;
  for (const DefaultCase& c : Defaults()) {
    // The output is cleared for every row because the check below looks at its very beginning.
    sim::ose::DebugClear();
    EXPECT_EQ(c.call(alg), c.fallback) << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the line number and the rest open.
    EXPECT_EQ(sim::ose::DebugOutput().rfind(std::string("Error at ") + c.header + " line ", 0), 0u)
        << c.name << ": " << sim::ose::DebugOutput();
  }
}

TEST_F(Interfaces, RootConstructionInitialisationAndSupplies) {
  DEVPARMS parms{};
  // These values are distinct so that a mix-up of the sector count and the three supply settings
  // would show in the checks further down.
  parms.m_numSectors = 2048;
  parms.m_vccSetting[0] = 180;
  parms.m_vccSetting[1] = 800;
  parms.m_vccSetting[2] = 160;
  sim::ose::DebugClear();
  // Built with parameters only, the root takes the default algorithm type and the default API
  // type. That API type decides how the calls below behave.
  TWAlgorithm root(&parms, nullptr);
  EXPECT_EQ(sim::ose::DebugOutput(), "TWAlgorithm Constructed\n");
  EXPECT_EQ(root.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_DEFAULT);
  EXPECT_EQ(root.APITypeGet(), PROG_API_TYPE_DEFAULT);
  EXPECT_EQ(root.GetDevParms(), &parms);

  // API type 1: the pointer is kept, nothing is registered, no host words.
  LM_Phapi::LMRegisterAPI(nullptr);
  root.ProgApiPtrSet(&host());
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  root.Initialize();
  EXPECT_EQ(host().CallCount("HostValue13Get"), 0u);

  // This object has a flash API type by contrast: setting the host pointer also registers it
  // globally, and Initialize fetches the host words.
  CountingAlg alg(AlgorithmTypes::ALGO_TYPE_STDNAND, &parms);
  EXPECT_EQ(alg.GetNumSectors(), 2048u);
  // The words read as zero until Initialize has run with a host object set.
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(alg.HostValue(i), 0u);
  alg.Initialize();  // no host object yet: nothing
  EXPECT_EQ(host().CallCount("HostValue13Get"), 0u);
  alg.ProgApiPtrSet(&host());
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());
  EXPECT_EQ(alg.OwnTable(), &host());
  sim::ose::DebugClear();
  alg.Initialize();
  EXPECT_EQ(sim::ose::DebugOutput(), "TWAlgorithm Initialized\n");
  // The first six words are the same two addresses three times over, and the last two are the
  // compare port and the compare mask.
  const uintptr_t expected[8] = {sim::addr::kHostWord13, sim::addr::kGangDataPort, sim::addr::kHostWord13,
                                 sim::addr::kGangDataPort, sim::addr::kHostWord13, sim::addr::kGangDataPort,
                                 sim::addr::kComparePort, sim::addr::kCompareMask};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(alg.HostValue(i), expected[i]) << i;

  // The root's supply handling, reached by a class that keeps it.
  struct RootFlash : TWAlgorithm {
    explicit RootFlash(DEVPARMS* p) : TWAlgorithm(p, nullptr, AlgorithmTypes::ALGO_TYPE_FLASH, PROG_API_TYPE_FLASH) {}
  } flashRoot(&parms);
  flashRoot.ProgApiPtrSet(&host());
  // Calls made while the pointer was being set are dropped, leaving only the supply calls in the
  // record.
  host().ClearRecords();
  flashRoot.PowerUp();
  flashRoot.PowerDown();
  std::vector<std::vector<uint64_t>> supplies;
  std::vector<std::string> order;
  for (const sim::HostCall& c : host().Calls()) {
    order.push_back(c.service);
    supplies.push_back(c.args);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Supply1Set", "Supply2Set", "Supply3Set", "Supply1Set",
                                             "Supply2Set", "Supply3Set"}));
  // Power-up passes the three settings in index order: 180, 800 and 160. Power-down sends zero to
  // the supplies in that same order, not in reverse. The second argument is 1 each time.
  EXPECT_EQ(supplies, (std::vector<std::vector<uint64_t>>{{180, 1}, {800, 1}, {160, 1}, {0, 1}, {0, 1}, {0, 1}}));
}

TEST_F(Interfaces, IsSupportedAnswersQueryZeroOnly) {
  CountingAlg alg;
  AlgImagePaging& paging = alg;
  EXPECT_TRUE(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_0, nullptr));
  // The output pointer starts out non-null, so finding null afterwards proves that the call wrote
  // it. The call above shows that the output argument itself may be null.
  void* out = &alg;
  EXPECT_TRUE(paging.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_0, &out));
  EXPECT_EQ(out, nullptr);
  out = &alg;
  // A refused query must clear the output too, so a caller cannot go on with a stale pointer.
  EXPECT_FALSE(paging.IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), &out));
  EXPECT_EQ(out, nullptr);
  Alg64& wide = alg;
  EXPECT_EQ(wide.GetDevSectorGroups(), nullptr);
  EXPECT_EQ(wide.GetDevParms64(), nullptr);
}

TEST_F(Interfaces, AlgorithmDestructByType) {
  struct Case {
    uint32_t type;
    bool inStaticBuffer;
    int destroyed;
    int heapDeletes;
  } cases[] = {
      {AlgorithmTypes::ALGO_TYPE_STDNAND, true, 1, 0}, {AlgorithmTypes::ALGO_TYPE_STDNAND, false, 1, 1},
      {AlgorithmTypes::ALGO_TYPE_8, true, 1, 0},       {AlgorithmTypes::ALGO_TYPE_9, false, 1, 1},
      {AlgorithmTypes::ALGO_TYPE_3, false, 1, 1},      {AlgorithmTypes::ALGO_TYPE_6, false, 1, 1},
      {AlgorithmTypes::ALGO_TYPE_FLASH, false, 0, 0},  {AlgorithmTypes::ALGO_TYPE_DEFAULT, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Counters and debug output are static or shared, so each case begins with both cleared.
    CountingAlg::destroyed = CountingAlg::heapDeletes = 0;
    sim::ose::DebugClear();
    CountingAlg* alg = c.inStaticBuffer ? CountingAlg::InStaticBuffer(c.type) : new CountingAlg(c.type);
    EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), c.inStaticBuffer ? 1u : 0u);
    // The type decides whether anything is destroyed. For the numbered and STDNAND types, an
    // object in the static buffer has its destructor run and its block released with no heap
    // delete, giving 1 and 0, while a heap object gives 1 and 1. FLASH and DEFAULT objects are
    // left alone, giving 0 and 0.
    TWAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(alg));
    EXPECT_EQ(CountingAlg::destroyed, c.destroyed);
    EXPECT_EQ(CountingAlg::heapDeletes, c.heapDeletes);
    EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 0u);
    EXPECT_EQ(DebugContains("TWAlg Destruct: manual delete from LM_Phapi buffer\n"), c.inStaticBuffer);
    // Only objects that AlgorithmDestruct left alive are deleted here. Deleting the others would
    // free them twice.
    if (c.destroyed == 0) delete alg;
  }
  // A null pointer is accepted and does nothing that could end the test.
  TWAlgorithm::AlgorithmDestruct(nullptr);
}

}  // namespace
