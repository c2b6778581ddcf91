// Registry answers of one scheme, as the tests of the skip-style schemes
// check them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bbm/BadBlockMgr.h"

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

}  // namespace bbmtest
