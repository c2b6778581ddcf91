// Shared pieces of the tests of the skip-style schemes: registry answers
// and a device geometry whose image stays small.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/support/scheme_harness.h"

namespace bbmtest {

// The ID is registered with exactly this name and file name.
inline void ExpectRegistered(uint32_t id, const std::string& name, const std::string& file) {
  SCOPED_TRACE(testing::Message() << "ID " << id);
  BadBlockMgr::BBQueryFn query = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query));
  void* answer = nullptr;
  ASSERT_TRUE(query(BadBlockMgr::BB_QUERY_NAME, &answer));
  EXPECT_EQ(std::string(static_cast<const char*>(answer)), name);
  ASSERT_TRUE(query(BadBlockMgr::BB_QUERY_FILENAME, &answer));
  EXPECT_EQ(std::string(static_cast<const char*>(answer)), file);
}

// The module's block counts (2048 blocks, 40 bad blocks allowed, 16-bit
// bus) with one page of 64 + 64 words per block: block placement and
// counts as on the device, with an image of half a megabyte.
inline SchemeGeometry ThinDevice(uint32_t devBlocks = 2048) {
  SchemeGeometry g;
  g.dev_blocks = devBlocks;
  g.image_blocks = devBlocks;
  g.pages_per_blk = 1;
  g.page_size = 64;
  g.spare_size = 64;
  return g;
}

}  // namespace bbmtest
