// Throughput of the Reed-Solomon and BCH codes, with libfec's Reed-Solomon
// encoder on the same sectors as the yardstick.
//
// Each code encodes 64 different sectors in turn. libfec gets its symbols
// unpacked beforehand (outside the timed loop), so its figure is the bare
// encoder's; ours include reading the bytes and packing the parity. Rates
// are MB/s of data bytes (10^6 bytes per second).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bbm/ecc/Ecc13BBch.h"
#include "bbm/ecc/Mx51Bch.h"
#include "bbm/ecc/NfcSectorEcc.h"
#include "bbm/ecc/ReedSolomon.h"
#include "bbm/ecc/ReedSolomonEncoder.h"
#include "bench/bench_goal.h"
#include "bench/code_throughput.h"

#ifdef NANDALG_HAVE_LIBFEC
extern "C" {
#include <fec.h>
}
#endif

namespace {

constexpr size_t kSectors = 64;
constexpr size_t kStride = 1024;  // room for the longest input

const std::vector<unsigned char>& Sectors() {
  static const std::vector<unsigned char> data = benchcode::RandomBlocks(kSectors, kStride, 13);
  return data;
}

// MB/s of the timed loop: fn(sector) per iteration, `bytes` data bytes each.
template <typename F>
double Measure(benchmark::State& state, size_t bytes, F fn) {
  return benchcode::MeasureMBs(state, Sectors(), kStride, bytes, fn);
}

std::map<std::string, double>& LibfecRates() {
  static std::map<std::string, double> rates;
  return rates;
}

// Our rate, and against libfec's on the same code (libfec's benchmark runs
// first).
void ReportRatio(const std::string& name, const std::string& code, double rate) {
  benchgoal::ReportFigure(name, rate, "MB/s");
  const auto it = LibfecRates().find(code);
  if (it != LibfecRates().end() && it->second > 0) {
    benchgoal::ReportFigure("libfec on the " + name, it->second, "MB/s");
    benchgoal::ReportGoal(name + " vs libfec", rate / it->second, "x libfec", 3, true);
  }
}

#ifdef NANDALG_HAVE_LIBFEC

// libfec's encoder for 8 parity symbols over GF(2^bits), first root 1,
// primitive element alpha, shortened to dataSymbols.
void LibfecRs(benchmark::State& state, const std::string& code, int bits, int poly,
              size_t dataSymbols, size_t dataBytes, bool nfc) {
  void* rs = init_rs_int(bits, poly, 1, 1, 8, (1 << bits) - 1 - 8 - static_cast<int>(dataSymbols));
  std::vector<unsigned> symbols(kSectors * kStride);
  for (size_t s = 0; s < kSectors; ++s) {
    const unsigned char* d = Sectors().data() + s * kStride;
    if (nfc) {
      uint16_t sym[462];
      ecc::UnpackSymbolsLsbFirst(d, dataBytes, 9, sym, 0xFF);
      for (size_t i = 0; i < dataSymbols; ++i) symbols[s * kStride + i] = sym[i];
    } else {
      for (size_t i = 0; i < dataSymbols; ++i) symbols[s * kStride + i] = d[i];
    }
  }
  unsigned parity[8];
  const unsigned char* base = Sectors().data();
  const double rate = Measure(state, dataBytes, [&](const unsigned char* sector) {
    encode_rs_int(rs, &symbols[static_cast<size_t>(sector - base)], parity);
    benchmark::DoNotOptimize(parity);
  });
  LibfecRates()[code] = rate;
  free_rs_int(rs);
}

void BM_LibfecNfcSectorRs(benchmark::State& state) {
  LibfecRs(state, "nfc", 9, 0x211, 462, 519, true);
}
BENCHMARK(BM_LibfecNfcSectorRs);

void BM_LibfecTableSectorRs(benchmark::State& state) {
  LibfecRs(state, "table", 10, 0x409, 512, 512, false);
}
BENCHMARK(BM_LibfecTableSectorRs);

#endif

void BM_NfcSectorRs(benchmark::State& state) {
  std::array<unsigned char, 9> parity;
  const double rate = Measure(state, 519, [&](const unsigned char* sector) {
    NfcSectorParity(sector, parity.data());
    benchmark::DoNotOptimize(parity);
  });
  ReportRatio("NFC sector RS GF(2^9)", "nfc", rate);
}
BENCHMARK(BM_NfcSectorRs);

void BM_TableSectorRs(benchmark::State& state) {
  const ReedSolomonEncoder rs;
  std::array<unsigned char, 10> parity;
  const double rate = Measure(state, 512, [&](const unsigned char* sector) {
    rs.Encode(sector, parity.data());
    benchmark::DoNotOptimize(parity);
  });
  ReportRatio("table sector RS GF(2^10)", "table", rate);
}
BENCHMARK(BM_TableSectorRs);

// A BCH code of `bytes` input bytes and `eccBytes` output bytes, held
// against the BCH goal.
template <size_t eccBytes, typename Encode>
void BchBench(benchmark::State& state, const std::string& figure, size_t bytes, Encode encode) {
  std::array<unsigned char, eccBytes> ecc;
  const double rate = Measure(state, bytes, [&](const unsigned char* sector) {
    encode(sector, ecc.data());
    benchmark::DoNotOptimize(ecc);
  });
  benchgoal::ReportGoal(figure, rate, "MB/s", 700, true);
}

void BM_Ecc13BBch(benchmark::State& state) {
  BchBench<13>(state, "13-byte sector BCH GF(2^13)", 515,
               [](const unsigned char* d, unsigned char* e) { Ecc_13B_BCH(d, e, 515); });
}
BENCHMARK(BM_Ecc13BBch);

void BM_Mx51Bch14(benchmark::State& state) {
  BchBench<14>(state, "i.MX51 14-byte BCH GF(2^13)", 524, ECC_Skip_MX51_14BYTE);
}
BENCHMARK(BM_Mx51Bch14);

void BM_IMx51Bch8(benchmark::State& state) {
  BchBench<8>(state, "i.MX51 8-byte BCH GF(2^13)", 520, ECC_Skip_iMX51_8BYTE);
}
BENCHMARK(BM_IMx51Bch8);

}  // namespace

BENCHMARK_MAIN();
