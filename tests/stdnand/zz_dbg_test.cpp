/*
 * Programs a pattern image through the processor path and prints each socket's first twelve bytes
 * of block 1 as device/image pairs, without checking them itself.
 */
#include "tests/stdnand/ops_fixture.h"
#include "sim/ose/kernel.h"
namespace opstest {
TEST_F(OpsFixture, Dbg) {
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 248);
  SetPatternImage(4);
  Start(Path::kProcessor);
  printf("prog %d\n", Program());
  auto img = ImageBlock(1);
  for (unsigned s = 0; s < 4; ++s) {
    auto pg = chip(s).PageBytes(1, 0);
    printf("s%u cnt %u:", s, chip(s).ProgramCount(1,0));
    for (int i = 0; i < 12; ++i) printf(" %02x/%02x", pg[i], img[i]);
    printf("\n");
  }
}
}
