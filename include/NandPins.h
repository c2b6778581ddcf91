// Programmer pin names and levels, as the driver, the device tables and the
// host's pin services use them.
#pragma once

#include <cstdint>

// A programmer pin by number. Address line An is 160 + n; other numbers are
// the socket adapter's pin codes. Only the values the module names are
// listed; any other 32-bit value is a valid pin code for the host.
enum PIN_NAME_E : uint32_t {
  PIN_4 = 4,
  PIN_OE_5 = 5,
  PIN_WE_6 = 6,
  PIN_CE = 8,
  PIN_OE = 9,
  PIN_WE = 10,
  PIN_26 = 26,
  PIN_A0 = 160,
  PIN_A4 = 164,
  PIN_A5 = 165,
  PIN_A6 = 166,
  PIN_A7 = 167,
  PIN_A9 = 169,
  PIN_A17 = 177,
  PIN_A18 = 178,
  PIN_A26 = 186,
  PIN_A27 = 187,
  PIN_A28 = 188,
  PIN_A29 = 189,
  PIN_A30 = 190,
  PIN_A31 = 191,
  PIN_EXT_225 = 225,
  PIN_EXT_226 = 226,
  PIN_EXT_227 = 227,
  PIN_EXT_228 = 228,
};

// A pin level: 0 low, 1 high. The host's pin services take further values
// (4: input) that the driver passes on without interpreting.
enum PIN_LEVEL_E : uint32_t {
  PIN_LOW = 0,
  PIN_HIGH = 1,
  PIN_INPUT = 4,
};
