// Shared checks of the scheme tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FlashProgAPI.h"

namespace bbmtest {

// The call raised `code` with exactly `text` ("" for an error without text).
inline void ExpectError(const std::optional<HostErrorRaised>& err, uint32_t code,
                        const std::string& text) {
  ASSERT_TRUE(err.has_value()) << "expected error " << code << " \"" << text << "\"";
  EXPECT_EQ(err->code, code);
  EXPECT_EQ(std::string(err->text), text);
}

// The call raised `code`, with any text.
inline void ExpectErrorCode(const std::optional<HostErrorRaised>& err, uint32_t code) {
  ASSERT_TRUE(err.has_value()) << "expected error " << code;
  EXPECT_EQ(err->code, code);
}

inline void ExpectNoError(const std::optional<HostErrorRaised>& err) {
  EXPECT_FALSE(err.has_value()) << "unexpected error " << err->code << " \"" << err->text << "\"";
}

}  // namespace bbmtest
