// Enumerations shared by the algorithm interfaces, the engine and the host.
#pragma once

#include <cstdint>

struct AlgorithmTypes {
  enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_DEFAULT = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_3 = 3,
    ALGO_TYPE_4 = 4,
    ALGO_TYPE_STDNAND = 5,
    ALGO_TYPE_6 = 6,
    ALGO_TYPE_8 = 8,
    ALGO_TYPE_9 = 9,
  };

  // Device operation codes passed to busy waits and socket-failure reports.
  enum DEV_OP_E : uint32_t {
    IDCHECK = 0,
    BLANKCHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    PROTECT = 4,
    VERIFY = 5,
    READ = 6,
    BADBLOCK_STYLE = 7,
  };

  // Oscillator frequency selector (bits 23-16 of the frequency register).
  enum OSC_FREQ_E : uint32_t {
    OSC_FREQ_0 = 0,
    OSC_FREQ_1 = 1,
    OSC_FREQ_2 = 2,
    OSC_FREQ_3 = 3,
  };

  enum ALG_SUPPORT_QUERY_E : uint32_t {
    ALG_SUPPORT_QUERY_0 = 0,
  };
};

enum PROG_API_TYPE_E : uint32_t {
  PROG_API_TYPE_DEFAULT = 1,
  PROG_API_TYPE_FLASH = 2,
};
