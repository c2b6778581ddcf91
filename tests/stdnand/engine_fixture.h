// The engine's test fixture: the simulated programmer with its FPGA NAND
// controller and four NAND chips, and a StdNand built from a copy of the
// device tables on a small geometry of the device's shape (16-bit bus,
// 2048 + 64 words per page, style 5, 4 pages, 16 blocks).
//
// Tests change the copied tables (parms, params) before Create(), the chip
// set-up through Setup(), and the controller kind through the fixture's
// parameter where a test runs on both controllers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "devices/SAM_KA100O015DB_BGA153.h"
#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"
#include "sim/host/sim_host.h"
#include "sim/nand_programmer.h"
#include "stdnand/StdNand.h"
#include "tests/stdnand/test_scheme.h"
#include "tests/support/host_fixture.h"
#include "tests/support/small_device.h"

namespace enginetest {

enum class Controller { kStandard, kAccelerated };

inline const char* ControllerName(Controller c) {
  return c == Controller::kStandard ? "Standard" : "Accelerated";
}

class EngineTest : public testsupport::HostFixture {
 protected:
  // The chips and the controller of the test; the default is the small
  // device geometry on the standard controller.
  virtual sim::NandSetup Setup() const {
    return testsupport::SmallDevice().StandardController().Setup();
  }

  void SetUp() override {
    HostFixture::SetUp();
    StdNand::ResetModuleStatics();
    ResetScript();
    programmer_.reset();
    auto nand = std::make_unique<sim::NandProgrammer>(Setup());
    nand_ = nand.get();
    programmer_ = std::move(nand);
    LM_Phapi::LMRegisterAPI(&host());
    hostp = &host();
    for (unsigned n = 0; n < 4; ++n) chips[n] = &nand_->Chip(n);
    hostp->SetFeature("Bad block handling type", 1);
    hostp->SetJobMask(0xF);  // the host's job: all four sockets

    parms = SAM_KA100O015DB_BGA153::_parms;
    params = SAM_KA100O015DB_BGA153::alg_params;
    const sim::NandGeometry& g = nand_->Setup().chip.geometry;
    params.devBlocks = g.blocks;
    params.imageBlocks = g.blocks;
    params.pagesPerBlock = g.pages_per_block;
    params.pageMainWords = g.main_units;
    params.pageSpareWords = g.spare_units;
    params.aleStyle = g.addr_style;
  }

  void TearDown() override {
    Destroy();
    StdNand::ResetModuleStatics();
    HostFixture::TearDown();
  }

  // Builds the engine from the (test's) tables and hands it the host.
  StdNand* Create(bool use8BitMarking = false) {
    engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins,
                                SAM_KA100O015DB_BGA153::_sects, &params, 0, 0, 0, 0, 0,
                                use8BitMarking);
    if (engine != nullptr) engine->ProgApiPtrSet(hostp);
    return engine;
  }

  // Create and Initialize; the error Initialize raised, if any.
  //
  // On the accelerated controller the driver's initialisation runs long
  // register self-tests; the fixture initialises on a standard controller
  // and then switches controller and driver to what an accelerated
  // initialisation finds (the driver's own tests cover the self-tests).
  testsupport::Raised CreateAndInit() {
    if (engine == nullptr) Create();
    sim::FpgaController& fpga = nand_->Fpga();
    const sim::NandSetup& setup = nand_->Setup();
    const bool accelerated = setup.fpga_version >= 0xF110 && setup.fpga_version <= 0xF111;
    if (accelerated) testsupport::UseStandardController(fpga);
    const testsupport::Raised r = testsupport::CatchRaise([this] { engine->Initialize(); });
    if (accelerated) {
      fpga.SetVersion(setup.fpga_version, setup.fpga_revision);
      NANDHardwareAPI* api = engine->m_nandapi_p;
      if (api != nullptr) {
        api->m_fpgaVersion = setup.fpga_version;
        api->m_fpgaRevision = setup.fpga_revision;
        api->m_speedUp = true;
      }
    }
    return r;
  }

  // Create, Initialize and PowerUp; a raised error fails the test.
  void PowerUp() {
    ASSERT_FALSE(CreateAndInit().raised) << hostp->Errors().back().text;
    const testsupport::Raised r = testsupport::CatchRaise([this] { engine->PowerUp(); });
    ASSERT_FALSE(r.raised) << r.text;
  }

  testsupport::Raised PowerDown() {
    return testsupport::CatchRaise([this] { engine->PowerDown(); });
  }

  void Destroy() {
    if (engine == nullptr) return;
    TWAlgorithm::AlgorithmDestruct(engine);
    engine = nullptr;
  }

  // Event-log lines since the last ClearRecords, and whether one contains
  // the text.
  const std::vector<std::string>& Log() const { return hostp->EventLog(); }
  bool LogHas(const std::string& text) const {
    for (const std::string& line : Log()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  size_t LogCount(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : Log()) n += line.find(text) != std::string::npos;
    return n;
  }
  const std::vector<sim::SocketFailCall>& Fails() const { return hostp->SocketFails(); }

  // Fails the test on any protocol warning of a chip.
  void ExpectNoChipWarnings() const {
    for (unsigned n = 0; n < 4; ++n) {
      EXPECT_EQ(0u, chips[n]->WarningTotal()) << "DUT " << n << ": " << chips[n]->WarningsText();
    }
  }

  sim::NandProgrammer& Nand() { return *nand_; }

  DEVPARMS parms{};
  StdNandParamsPins params{};
  StdNand* engine = nullptr;
  sim::SimHost* hostp = nullptr;
  sim::NandChip* chips[4] = {};

 private:
  sim::NandProgrammer* nand_ = nullptr;
};

// The same on both controllers.
class EngineBothTest : public EngineTest, public ::testing::WithParamInterface<Controller> {
 protected:
  sim::NandSetup Setup() const override {
    sim::NandSetup setup = EngineTest::Setup();
    if (GetParam() == Controller::kAccelerated) {
      setup.fpga_version = 0xF111;
      setup.fpga_revision = 5;
    }
    return setup;
  }
};

}  // namespace enginetest
