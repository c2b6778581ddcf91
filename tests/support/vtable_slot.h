// The position of a virtual member function in its class's table, for
// tests that hold a class's table layout fixed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testsupport {

// The common C++ ABI stores a pointer to a virtual member as 1 + the byte
// offset of its table entry; a pointer that is not virtual fails the test.
template <typename Class, typename Member>
size_t SlotOf(Member Class::*member) {
  struct Representation {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } rep;
  static_assert(sizeof member == sizeof rep, "pointer to member of the common ABI");
  std::memcpy(&rep, &member, sizeof rep);
  EXPECT_EQ(rep.ptr & 1u, 1u) << "not a virtual member";
  return (rep.ptr - 1) / sizeof(void*);
}

}  // namespace testsupport
