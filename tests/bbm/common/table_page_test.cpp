// The table-page writer: fields at their offsets in either start form, and
// a field past the page refused and remembered.
#include "bbm/common/table_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TablePageWriter, ErasesOrKeepsThePage) {
  for (auto start : {bbm::TablePageWriter::Start::kErase, bbm::TablePageWriter::Start::kKeep}) {
    std::vector<uint8_t> page(16, 0x11);
    bbm::TablePageWriter w(page.data(), 16, start);
    EXPECT_TRUE(w.Le16(2, 0x07DA));
    EXPECT_TRUE(w.Le32(4, 0x00011000));
    EXPECT_TRUE(w.Be16(8, 0x07DA));
    EXPECT_TRUE(w.Be32(12, 0x00011000));
    EXPECT_TRUE(w.AllFit());
    const uint8_t rest = start == bbm::TablePageWriter::Start::kErase ? 0xFF : 0x11;
    const std::vector<uint8_t> want = {rest, rest, 0xDA, 0x07, 0x00, 0x10, 0x01, 0x00,
                                       0x07, 0xDA, rest, rest, 0x00, 0x01, 0x10, 0x00};
    EXPECT_EQ(page, want);
  }
}

TEST(TablePageWriter, RefusedWriteIsRemembered) {
  std::vector<uint8_t> page(8, 0);
  bbm::TablePageWriter w(page.data(), 8);
  EXPECT_TRUE(w.Le32(4, 1));
  EXPECT_FALSE(w.Le16(7, 1));
  EXPECT_FALSE(w.Be32(5, 1));
  EXPECT_EQ(page[7], 0x00);  // the byte of the refused field is untouched
  EXPECT_TRUE(w.Byte(0, 5));
  EXPECT_FALSE(w.AllFit());
  EXPECT_FALSE(w.Bytes(0xFFFFFFFFu, page.data(), 2));  // no wrap of offset + length
}

}  // namespace
