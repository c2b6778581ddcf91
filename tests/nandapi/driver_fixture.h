// A small host and controller for the driver's tests: the host answers the
// register addresses of the simulated controller and records what the
// driver tells it; ErrorRaise throws as the real stand-in does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"
#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"

namespace drivertest {

struct PinCall {
  uint32_t service;  // 6 pin set, 10 pin driver, 20, 26
  uint32_t pin;
  uint32_t a;
  uint32_t b;
};

class TestHost : public FlashProgAPI {
 public:
  explicit TestHost(sim::FpgaController* fpga) : fpga_(fpga) {}

  void Supply1Set(uint16_t, uint32_t) override {}
  void Supply2Set(uint16_t, uint32_t) override {}
  void Supply3Set(uint16_t, uint32_t) override {}
  void HostSlot06(uint32_t pin, uint32_t level, uint32_t, uint32_t) override {
    calls.push_back({6, pin, level, 0});
    if (fpga_ != nullptr) fpga_->HostPinSet(pin, level);
  }
  int AbortRequested() override { return 0; }
  void PinDriverSet(uint32_t pin, uint32_t mode, uint32_t level) override {
    calls.push_back({10, pin, mode, level});
  }
  void HostSlot11(uint32_t) override {}
  void HostSlot12(uint32_t, uint32_t) override {}
  uintptr_t HostValue13Get() override { return sim::addr::kHostWord13; }
  uintptr_t HostValue14Get() override { return sim::addr::kGangDataPort; }
  uintptr_t HostValue15Get() override { return sim::addr::kComparePort; }
  uintptr_t HostValue16Get() override { return sim::addr::kCompareMask; }
  const char* HostInfoTextGet(uint32_t) override { return ""; }
  uint32_t HostBufferGet(uint32_t) override { return 0; }
  uintptr_t SingleSocketBaseGet() override { return sim::addr::kSingleDataPort; }
  void HostSlot20(uint32_t value) override { calls.push_back({20, value, 0, 0}); }
  int SocketFail(uint32_t, uint32_t, uint32_t, uint32_t) override { return 1; }
  int BlockInUserRange(uint32_t, uint32_t) override { return 1; }
  void BlockFlagSet(uint32_t, uint32_t, uint32_t) override {}
  void HostSlot26(uint32_t value) override { calls.push_back({26, value, 0, 0}); }
  int SFTextGet(const char*, char**) override { return 0; }
  void* HostMemAlloc(uint32_t bytes) override {
    if (refuse_memory) return nullptr;
    ++allocations;
    return std::malloc(bytes);
  }
  void HostMemFree(void* p) override {
    --allocations;
    std::free(p);
  }
  int SFValueGet(const char*, uint32_t*) override { return 0; }
  int HostSlot31(uint32_t, uint32_t*) override { return 0; }
  void EventLogWrite(const char* text) override { log.push_back(text); }
  int HostSlot33(uint32_t) override { return 0; }
  [[noreturn]] void ErrorRaise(uint32_t code, uint32_t line, const char* file,
                               const char* text) override {
    HostErrorRaised e{};
    e.code = code;
    e.line = line;
    std::strncpy(e.file, file != nullptr ? file : "", sizeof e.file - 1);
    std::strncpy(e.text, text != nullptr ? text : "", sizeof e.text - 1);
    throw e;
  }
  void DutStateSet(uint32_t, uint32_t) override {}
  const uint32_t* HostOptionsGet() override { return options_; }
  int HostSlot38(uint32_t) override { return 0; }
  void ImageInfoGet(void** out) override { *out = nullptr; }
  uint32_t ImageRead(uint32_t, void**, uint32_t) override { return 0; }
  void WorkAreaGet(void** out) override { *out = nullptr; }
  uintptr_t FPGARegAddrGet(uint32_t selector) override { return sim::addr::SelectorAddr(selector); }
  void HostSlot59(uint32_t) override {}
  void HostSlot60(uint32_t) override {}
  void BlockFlagsCommit() override {}

  std::vector<std::string> log;
  std::vector<PinCall> calls;
  bool refuse_memory = false;
  int allocations = 0;

 private:
  sim::FpgaController* fpga_;
  uint32_t options_[4] = {0, 0, 0, 0};
};

// Runs f and returns the error it raised (code 0 when none).
template <typename F>
HostErrorRaised Raised(F&& f) {
  try {
    f();
  } catch (const HostErrorRaised& e) {
    return e;
  }
  HostErrorRaised none{};
  return none;
}

// Controller, host and driver on a fresh bus. The register self-tests are
// long, so a fixture can start from a standard FPGA and switch the version
// for the tests that want the accelerated one.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Bus::Instance().Clear();
    fpga = std::make_unique<sim::FpgaController>();
    fpga->Attach(sim::Bus::Instance());
    host = std::make_unique<TestHost>(fpga.get());
    LM_Phapi::LMRegisterAPI(host.get());
    saved_patterns_.assign(NANDHardwareAPI::s_testPatterns,
                           NANDHardwareAPI::s_testPatterns + NANDHardwareAPI::kPatternCount);
  }
  void TearDown() override {
    if (api != nullptr) api->DeleteObj();
    api = nullptr;
    std::copy(saved_patterns_.begin(), saved_patterns_.end(), NANDHardwareAPI::s_testPatterns);
    fpga.reset();
    EXPECT_TRUE(sim::Bus::Instance().Faults().empty());
    sim::Bus::Instance().Clear();
  }

  // Creates and initialises the driver on the given FPGA version.
  NANDHardwareAPI* Init(uint16_t version, uint8_t revision, bool legacy = false) {
    fpga->SetVersion(version, revision);
    api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(0, api->Initialize(host.get(), legacy));
    return api;
  }

  // An accelerated driver without the long self-tests: initialised on a
  // standard FPGA, then switched to what Initialize finds on 0xF111.
  NANDHardwareAPI* InitAccelerated(uint8_t revision, bool legacy = false) {
    Init(0x0100, 0, legacy);
    fpga->SetVersion(0xF111, revision);
    api->m_fpgaVersion = 0xF111;
    api->m_fpgaRevision = revision;
    api->m_speedUp = true;
    return api;
  }

  // Attaches a small chip, powered and selected, to every DUT and enables
  // them all.
  void AddChips(const sim::NandGeometry& geometry = sim::NandGeometry::Small()) {
    for (unsigned n = 0; n < 4; ++n) {
      sim::NandChipConfig config;
      config.geometry = geometry;
      chips[n] = std::make_unique<sim::NandChip>(config);
      chips[n]->SetPower(true);
      fpga->SetChip(n, chips[n].get());
    }
    fpga->SetDutRegister(0xF000);
  }

  // The device's control pins, chip enable low.
  void DevicePins() {
    api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
    api->PinSet(PIN_CE, PIN_LOW);
  }

  // One command cycle through the driver's address-line register.
  void Command(uint8_t command) {
    api->SetCLE(true);
    *api->m_GANG_DATA_REG = command;
    api->SetCLE(false);
  }

  // Five address cycles: column 0 and the given row of each DUT.
  void Address(const uint32_t rows[4]) {
    for (unsigned cycle = 0; cycle < 5; ++cycle) {
      uint16_t bytes[4];
      for (unsigned n = 0; n < 4; ++n)
        bytes[n] = cycle < 2 ? 0 : static_cast<uint16_t>((rows[n] >> (8 * (cycle - 2))) & 0xFF);
      api->AddrWriteSet(bytes);
    }
  }

  void WaitChips() {
    for (auto& chip : chips)
      if (chip) chip->RunUntilIdle();
  }

  // Puts every DUT into data output at column 0 of its row.
  void ReadPage(const uint32_t rows[4]) {
    Command(0x00);
    Address(rows);
    Command(0x30);
    WaitChips();
  }

  std::unique_ptr<sim::FpgaController> fpga;
  std::unique_ptr<TestHost> host;
  std::unique_ptr<sim::NandChip> chips[4];
  NANDHardwareAPI* api = nullptr;

 private:
  std::vector<uint16_t> saved_patterns_;
};

}  // namespace drivertest
