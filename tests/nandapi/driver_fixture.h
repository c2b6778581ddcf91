// The driver's test fixture: the simulated programmer with the FPGA NAND
// controller and four small NAND chips (unpowered until a test powers
// them), registered with the module as at load.
#pragma once

#include <gtest/gtest.h>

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
#include "sim/nand_programmer.h"
#include "tests/support/host_fixture.h"

namespace drivertest {

// A host pin or slot service call, as the tests compare them: service 6
// pin set, 10 pin driver, 20 and 26 the slots of those numbers.
struct PinCall {
  uint32_t service;
  uint32_t pin;
  uint32_t a;
  uint32_t b;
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
// long, so most tests take an accelerated driver without them
// (InitAccelerated).
class DriverTest : public testsupport::HostFixture {
 protected:
  virtual sim::NandSetup Setup() const {
    sim::NandSetup setup;
    setup.chip.geometry = sim::NandGeometry::Small();
    return setup;
  }

  void SetUp() override {
    HostFixture::SetUp();
    programmer_.reset();
    auto nand = std::make_unique<sim::NandProgrammer>(Setup());
    nand_ = nand.get();
    programmer_ = std::move(nand);
    LM_Phapi::LMRegisterAPI(&host());
    fpga = &nand_->Fpga();
    hostp = &host();
    for (unsigned n = 0; n < 4; ++n) chips[n] = &nand_->Chip(n);
    saved_patterns_.assign(NANDHardwareAPI::s_testPatterns,
                           NANDHardwareAPI::s_testPatterns + NANDHardwareAPI::kPatternCount);
  }
  void TearDown() override {
    if (api != nullptr) api->DeleteObj();
    api = nullptr;
    std::copy(saved_patterns_.begin(), saved_patterns_.end(), NANDHardwareAPI::s_testPatterns);
    HostFixture::TearDown();
  }

  // The host's pin and slot calls since the last ClearCalls.
  std::vector<PinCall> Calls() const {
    std::vector<PinCall> out;
    const std::vector<sim::HostCall>& calls = hostp->Calls();
    for (size_t i = calls_from_; i < calls.size(); ++i) {
      const sim::HostCall& c = calls[i];
      auto arg = [&c](size_t k) { return k < c.args.size() ? static_cast<uint32_t>(c.args[k]) : 0u; };
      if (c.service == "HostSlot06") out.push_back({6, arg(0), arg(1), 0});
      if (c.service == "PinDriverSet") out.push_back({10, arg(0), arg(1), arg(2)});
      if (c.service == "HostSlot20") out.push_back({20, arg(0), 0, 0});
      if (c.service == "HostSlot26") out.push_back({26, arg(0), 0, 0});
    }
    return out;
  }
  void ClearCalls() { calls_from_ = hostp->Calls().size(); }
  const std::vector<std::string>& Log() const { return hostp->EventLog(); }

  // Creates and initialises the driver on the given FPGA version.
  NANDHardwareAPI* Init(uint16_t version, uint8_t revision, bool legacy = false) {
    fpga->SetVersion(version, revision);
    api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(0, api->Initialize(hostp, legacy));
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

  // Powers the four chips and enables all DUTs.
  void AddChips() {
    hostp->Supply1Set(180, 1);
    fpga->SetDut(0xF000);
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
      chip->RunUntilIdle();
  }

  // Puts every DUT into data output at column 0 of its row.
  void ReadPage(const uint32_t rows[4]) {
    Command(0x00);
    Address(rows);
    Command(0x30);
    WaitChips();
  }

  sim::FpgaController* fpga = nullptr;
  sim::SimHost* hostp = nullptr;
  sim::NandChip* chips[4] = {};
  NANDHardwareAPI* api = nullptr;

 private:
  sim::NandProgrammer* nand_ = nullptr;
  size_t calls_from_ = 0;
  std::vector<uint16_t> saved_patterns_;
};

}  // namespace drivertest
