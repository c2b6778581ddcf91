// Positions of the host's services and of the algorithm's operations in
// their tables of virtual operations: a host compiled against these orders
// calls the right service. Both builds use the common C++ ABI, in which a
// pointer to a virtual member holds 1 + the byte offset of its entry.
#include <gtest/gtest.h>

#include <cstddef>

#include "FlashAlg64"
#include "FlashProgAPI.h"
#include "tests/support/vtable_slot.h"

namespace {

using testsupport::SlotOf;

TEST(SlotOrder, HostServicesSitAtTheirPositions) {
  using H = FlashProgAPI;
  const struct {
    const char* name;
    size_t slot;
    size_t expected;
  } services[] = {
      {"Supply1Set", SlotOf(&H::Supply1Set), 2},
      {"Supply2Set", SlotOf(&H::Supply2Set), 3},
      {"Supply3Set", SlotOf(&H::Supply3Set), 4},
      {"HostSlot06", SlotOf(&H::HostSlot06), 6},
      {"AbortRequested", SlotOf(&H::AbortRequested), 7},
      {"PinDriverSet", SlotOf(&H::PinDriverSet), 10},
      {"HostSlot11", SlotOf(&H::HostSlot11), 11},
      {"HostSlot12", SlotOf(&H::HostSlot12), 12},
      {"HostValue13Get", SlotOf(&H::HostValue13Get), 13},
      {"HostValue14Get", SlotOf(&H::HostValue14Get), 14},
      {"HostValue15Get", SlotOf(&H::HostValue15Get), 15},
      {"HostValue16Get", SlotOf(&H::HostValue16Get), 16},
      {"HostInfoTextGet", SlotOf(&H::HostInfoTextGet), 17},
      {"HostBufferGet", SlotOf(&H::HostBufferGet), 18},
      {"SingleSocketBaseGet", SlotOf(&H::SingleSocketBaseGet), 19},
      {"HostSlot20", SlotOf(&H::HostSlot20), 20},
      {"SocketFail", SlotOf(&H::SocketFail), 21},
      {"BlockInUserRange", SlotOf(&H::BlockInUserRange), 24},
      {"BlockFlagSet", SlotOf(&H::BlockFlagSet), 25},
      {"HostSlot26", SlotOf(&H::HostSlot26), 26},
      {"SFTextGet", SlotOf(&H::SFTextGet), 27},
      {"HostMemAlloc", SlotOf(&H::HostMemAlloc), 28},
      {"HostMemFree", SlotOf(&H::HostMemFree), 29},
      {"SFValueGet", SlotOf(&H::SFValueGet), 30},
      {"HostSlot31", SlotOf(&H::HostSlot31), 31},
      {"EventLogWrite", SlotOf(&H::EventLogWrite), 32},
      {"HostSlot33", SlotOf(&H::HostSlot33), 33},
      {"ErrorRaise", SlotOf(&H::ErrorRaise), 34},
      {"DutStateSet", SlotOf(&H::DutStateSet), 35},
      {"HostOptionsGet", SlotOf(&H::HostOptionsGet), 37},
      {"HostSlot38", SlotOf(&H::HostSlot38), 38},
      {"ImageInfoGet", SlotOf(&H::ImageInfoGet), 41},
      {"ImageRead", SlotOf(&H::ImageRead), 42},
      {"WorkAreaGet", SlotOf(&H::WorkAreaGet), 43},
      {"FPGARegAddrGet", SlotOf(&H::FPGARegAddrGet), 52},
      {"HostSlot59", SlotOf(&H::HostSlot59), 59},
      {"HostSlot60", SlotOf(&H::HostSlot60), 60},
      {"BlockFlagsCommit", SlotOf(&H::BlockFlagsCommit), 62},
  };
  for (const auto& s : services) EXPECT_EQ(s.slot, s.expected) << s.name;
}

TEST(SlotOrder, AlgorithmOperationsFollowTheRootsInDeclaredOrder) {
  // The root's operations follow its destructor; FlashAlg's follow them.
  const size_t first = SlotOf(&TWAlgorithm::ProgApiPtrSet);
  const size_t root[] = {
      SlotOf(&TWAlgorithm::ProgApiPtrSet), SlotOf(&TWAlgorithm::Initialize),
      SlotOf(&TWAlgorithm::GetDevParms),   SlotOf(&TWAlgorithm::GetDevPins),
      SlotOf(&TWAlgorithm::AlgoTypeGet),   SlotOf(&TWAlgorithm::APITypeGet),
      SlotOf(&TWAlgorithm::PowerUp),       SlotOf(&TWAlgorithm::PowerDown),
  };
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(root[i], first + i) << i;

  using F = FlashAlg;
  const size_t flash[] = {
      SlotOf<F, int()>(&F::IDCheck),        SlotOf<F, int()>(&F::BlankCheck),
      SlotOf<F, int()>(&F::Erase),          SlotOf<F, int()>(&F::Program),
      SlotOf<F, int()>(&F::Protect),        SlotOf<F, int()>(&F::Verify),
      SlotOf(&F::GetDevSectors),            SlotOf(&F::GetNumSectors),
      SlotOf<F, int()>(&F::Read),           SlotOf(&F::Function1),
      SlotOf(&F::Function2),                SlotOf(&F::Function3),
      SlotOf(&F::Op1),                      SlotOf(&F::Op2),
      SlotOf(&F::Op3),                      SlotOf(&F::EraseBlock),
      SlotOf(&F::ProgramBlock),             SlotOf(&F::ProtectBlock),
  };
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(flash[i], first + 8 + i) << i;

  // The paging part: a reserved entry, the destructor, the four image
  // operations, IsSupported, and FlashAlg64's ReadSecProt right after it.
  using P = AlgImagePaging;
  const size_t program = SlotOf<P, int(ImagePageInfo&)>(&P::Program);
  EXPECT_EQ(SlotOf(&P::AlgImagePagingReserved), 0u);
  EXPECT_EQ((SlotOf<P, int(ImagePageInfo&)>(&P::Verify)), program + 1);
  EXPECT_EQ(SlotOf(&P::VerifySecProt), program + 2);
  EXPECT_EQ((SlotOf<P, int(ImagePageInfo&)>(&P::Read)), program + 3);
  EXPECT_EQ(SlotOf(&P::IsSupported), program + 4);
  EXPECT_EQ(SlotOf(&FlashAlg64::ReadSecProt), program + 5);

  EXPECT_EQ(SlotOf(&Alg64::Alg64Reserved), 0u);
  EXPECT_EQ(SlotOf(&Alg64::GetDevParms64), SlotOf(&Alg64::GetDevSectorGroups) + 1);
}

}  // namespace
