/*
 * Puts the engine under test on a simulated four-socket programmer and gives the tests a host's
 * view of its operations. The geometry in `setup` shapes the chips, the device records and the
 * image alike, so all three agree on sizes. A run goes from the programmer through fault and image
 * settings to the engine, then to operations whose raised errors are caught, and ends with a
 * comparison of chip contents against the host image. Stop the engine before building another
 * programmer or starting again, since neither step does so itself.
 */
#include "tests/stdnand/ops_fixture.h"

#include <algorithm>

#include "TWAlgorithm.h"
#include "tests/support/small_device.h"

namespace opstest {

void OpsFixture::SetUp() {
  HostFixture::SetUp();
  setup.chip.geometry = sim::NandGeometry::Small();
  StdNand::ResetModuleStatics();
}

// The engine goes first because its power-down still works on the simulated programmer.
void OpsFixture::TearDown() {
  Stop();
  HostFixture::TearDown();
}

// Every call yields new chips, so faults, bad blocks and the image must be set again afterwards.
// The OTP defaults apply only while the entry sequence is empty, which lets a test supply its own.
void OpsFixture::BuildProgrammer() {
  if (withOtp && setup.chip.otp.entry.empty()) {
    setup.chip.otp.entry = {0x29, 0x17, 0x04, 0x19};
    setup.chip.otp.first_row = 0;
    setup.chip.otp.rows = 4;
  }
  programmer_.reset();
  testsupport::ResetModuleAndPlatform();
  StdNand::ResetModuleStatics();
  auto nand = std::make_unique<sim::NandProgrammer>(setup);
  // programmer_ owns the object; nand_ only keeps access to its NAND-specific interface and is
  // valid until the next rebuild.
  nand_ = nand.get();
  programmer_ = std::move(nand);
  LM_Phapi::LMRegisterAPI(&host());
  host().SetJobMask(0xF);
}

void OpsFixture::BuildRecords() {
  const sim::NandGeometry& g = geometry();
  const uint32_t blockUnits = g.pages_per_block * g.PageUnits();
  DEVPARMS& p = records.parms;
  p = DEVPARMS{};
  p.m_devCount = 1;
  p.m_algoNumber = 2181;
  p.m_mfgId[0] = 0x64;
  p.m_mfgId[3] = 0xEC;
  p.m_deviceId = 0x00BC;
  p.m_DataWidth = static_cast<uint8_t>(g.bus_width);
  // Sizes and sector bounds count units, not bytes. With 8 blocks of 2 pages of 2112 units, a
  // block is 4224 units, the device 33792, and sector 1 runs from 4224 to 8447 inclusive.
  p.m_devSize = g.blocks * blockUnits;
  p.m_pinCount = 153;
  p.m_vccSetting[0] = 180;
  p.m_vccSetting[1] = 800;
  p.m_vccSetting[2] = 160;
  p.m_eraseTimeout = 3000;
  p.m_progTimeout = 5000;
  p.m_bbMarkSpec = 0x8000 | setup.chip.bad_mark.spare_unit;
  p.m_apiFlags = apiFlags;
  p.m_algFlags = algFlags;
  p.m_devOptions = devOptions;
  // The die count is stored less one from bit 8 up, so two dies add 0x100; a single die leaves the
  // options unchanged.
  if (dies.size() > 1) p.m_devOptions = devOptions | static_cast<uint32_t>(dies.size() - 1) << 8;

  records.pins.assign(153, DEVPINS{});
  for (DEVPINS& pin : records.pins) pin.m_pinName = 0x1F;

  // One sector per block; with OTP one more sector after the array.
  records.sectors.clear();
  for (uint32_t b = 0; b < g.blocks; ++b) {
    DEVSECTORS s{};
    s.m_first = b * blockUnits;
    s.m_last = (b + 1) * blockUnits - 1;
    records.sectors.push_back(s);
  }
  if (withOtp) {
    DEVSECTORS s{};
    s.m_first = g.blocks * blockUnits;
    // This sector is one page long, not a whole block.
    s.m_last = s.m_first + g.PageUnits() - 1;
    records.sectors.push_back(s);
  }
  p.m_numSectors = static_cast<uint32_t>(records.sectors.size());

  StdNandParamsPins& a = records.params;
  a = StdNandParamsPins{};
  a.devBlocks = g.blocks;
  a.imageBlocks = g.blocks;
  a.pagesPerBlock = g.pages_per_block;
  a.blkBadMax = 4;
  a.pageMainWords = g.main_units;
  a.pageSpareWords = g.spare_units;
  a.aleStyle = g.addr_style;
  a.progTimeout = 70;
  a.resetTimeout = 5000;
  a.ctrlPins[0] = 10;
  a.ctrlPins[1] = 9;
  a.ctrlPins[2] = 190;
  a.ctrlPins[3] = 189;
  a.pinCE = 8;

  if (withOtp) {
    NAND_OTP_Info& o = records.otp;
    o = NAND_OTP_Info{};
    o.entryLength = static_cast<uint8_t>(setup.chip.otp.entry.size());
    for (size_t i = 0; i < setup.chip.otp.entry.size() && i < 14; ++i) {
      o.entryCommands[i] = setup.chip.otp.entry[i];
    }
    o.flags = 0x3;
    o.readConfirm = 0x30;
    o.progConfirm = 0x10;
    records.otpSectors = {{g.blocks, 0, 1, 0}};  // host sector after the array: OTP row 1
    o.sectorCount = static_cast<uint32_t>(records.otpSectors.size());
    // The pointer refers to the vector's own storage, so otpSectors must not be resized while the
    // engine lives.
    o.sectors = records.otpSectors.data();
  }
}

void OpsFixture::Start(Path path) {
  // An existing programmer is kept, so faults a test has already set on its chips survive the
  // start.
  if (nand_ == nullptr) BuildProgrammer();
  // The processor path on a controller without the state machine.
  if (path == Path::kProcessor) testsupport::UseStandardController(nand_->Fpga());
  BuildRecords();
  DeviceRecords& r = records;
  NAND_OTP_Info* otp = withOtp ? &r.otp : nullptr;
  NandDieInfo* dieTable = dies.empty() ? nullptr : dies.data();
  engine_ = StdNand::CreateObj(&r.parms, r.pins.data(), r.sectors.data(), &r.params, otp, dieTable,
                               0, 0, 0, 0, 0, false);
  ASSERT_NE(engine_, nullptr);
  engine_->ProgApiPtrSet(&host());
  // The driver's register self-tests on an accelerated controller are long
  // (the driver's tests cover them): Initialize runs on a standard
  // controller, then controller and driver switch to what an accelerated
  // initialisation finds.
  sim::FpgaController& fpga = nand_->Fpga();
  const bool accelerated = path == Path::kStateMachine;
  if (accelerated) testsupport::UseStandardController(fpga);
  testsupport::Raised raised = testsupport::CatchRaise([&] { engine_->Initialize(); });
  if (accelerated) {
    // Controller and driver must report the same version, so both are changed together.
    fpga.SetVersion(setup.fpga_version, setup.fpga_revision);
    NANDHardwareAPI* api = engine_->m_nandapi_p;
    api->m_fpgaVersion = setup.fpga_version;
    api->m_fpgaRevision = setup.fpga_revision;
    api->m_speedUp = true;
  }
  ASSERT_FALSE(raised.raised) << raised.code << " " << raised.text << " " << raised.file << ":"
                              << raised.line;
  raised = testsupport::CatchRaise([&] { engine_->PowerUp(); });
  ASSERT_FALSE(raised.raised) << raised.code << " " << raised.text;
  // Set only after a successful power-up; if an assertion above returns early, Stop() destroys the
  // engine without powering it down.
  poweredUp_ = true;
}

// Safe to repeat, as when a test stops the engine before TearDown() does. An error raised by the
// power-down is dropped, and the chips stay available for inspection.
void OpsFixture::Stop() {
  if (engine_ == nullptr) return;
  if (poweredUp_) testsupport::CatchRaise([&] { engine_->PowerDown(); });
  poweredUp_ = false;
  TWAlgorithm::AlgorithmDestruct(engine_);
  engine_ = nullptr;
}

// Each call overwrites lastRaise, so look at it before the next operation.
int OpsFixture::Call(const std::function<int()>& op) {
  int result = -1;
  lastRaise = testsupport::CatchRaise([&] { result = op(); });
  return lastRaise.raised ? -1 : result;
}

int OpsFixture::Program(uint32_t first, uint32_t count) {
  // The window gives the range twice, in image bytes and in blocks: with 8448-byte blocks, first 2
  // and count 1 mean offset 16896 and length 8448.
  ImagePageInfo w = host().Window(first * BlockBytes(), count * BlockBytes(), first, count);
  return Call([&] { return engine_->Program(w); });
}

int OpsFixture::Verify(uint32_t first, uint32_t count) {
  ImagePageInfo w = host().Window(first * BlockBytes(), count * BlockBytes(), first, count);
  return Call([&] { return engine_->Verify(w); });
}

int OpsFixture::Read(unsigned socket, std::vector<uint8_t>& out) {
  sim::ProgrammerRegisters& regs = nand_->Fpga();
  // Bits 8 and 9 select the socket, so socket 2 sets 0x0200 and the other bits stay. The index
  // must be 0 to 3, and the selection remains after the read.
  regs.SetDut(static_cast<uint16_t>((regs.Dut() & ~0x0300u) | (socket << 8)));
  const uint32_t blocks = ImageBlocks();
  // The filler differs from the 0xFF of erased cells, so bytes the engine never wrote stand out.
  out.assign(static_cast<size_t>(blocks) * BlockBytes(), 0x5A);
  ImagePageInfo w{};
  w.pBuffer = reinterpret_cast<uintptr_t>(out.data());
  // The last address is inclusive, so an image of at least one block must be set first.
  w.pBufferLast = w.pBuffer + out.size() - 1;
  w.imageOffset = 0;
  w.startBlock = 0;
  w.numBlocks = blocks;
  return Call([&] { return engine_->Read(w); });
}

int OpsFixture::Erase() {
  return Call([&] { return engine_->Erase(); });
}

int OpsFixture::BlankCheck() {
  return Call([&] { return engine_->BlankCheck(); });
}

void OpsFixture::SetPatternImage(uint32_t blocks, uint8_t seed) {
  std::vector<uint8_t> image(static_cast<size_t>(blocks) * BlockBytes());
  for (size_t i = 0; i < image.size(); ++i) {
    // The second term shifts each 256-byte run against the one before: with seed 1, byte 0 is 0x01
    // and byte 256 is 0x0E. The pattern repeats only after 64 KiB, so misplaced data shows up in
    // smaller images.
    image[i] = static_cast<uint8_t>((i * 7 + (i >> 8) * 13 + seed) & 0xFF);
  }
  // The bad-block mark position stays 0xFF, as in any image of good blocks.
  const uint32_t mark = (geometry().main_units + setup.chip.bad_mark.spare_unit) * geometry().UnitBytes();
  for (size_t page = 0; page < image.size() / PageBytes(); ++page) {
    image[page * PageBytes() + mark] = 0xFF;
    image[page * PageBytes() + mark + 1] = 0xFF;
  }
  host().SetImage(std::move(image));
}

uint32_t OpsFixture::ImageBlocks() const {
  // A trailing partial block is not counted.
  return static_cast<uint32_t>(nand_->Host().Image().size() / BlockBytes());
}

std::vector<uint8_t> OpsFixture::ImageBlock(uint32_t block) const {
  const std::vector<uint8_t>& image = nand_->Host().Image();
  const auto begin = image.begin() + static_cast<long>(block) * BlockBytes();
  return std::vector<uint8_t>(begin, begin + BlockBytes());
}

uint32_t OpsFixture::SkipPhys(unsigned socket, uint32_t block) const {
  uint32_t good = 0;
  for (uint32_t b = 0; b < geometry().blocks; ++b) {
    // Only factory-bad blocks are skipped. With block 3 bad, image block 2 stays in block 2 and
    // image block 3 moves to block 4.
    if (nand_->Chip(socket).IsFactoryBad(b)) continue;
    if (good == block) return b;
    ++good;
  }
  // Fewer good blocks than asked for; HoldsImage() turns this into a failure.
  return UINT32_MAX;
}

::testing::AssertionResult OpsFixture::HoldsImage(unsigned socket) const {
  // Whole blocks are compared, spare bytes included, and the first mismatch ends the check.
  for (uint32_t block = 0; block < ImageBlocks(); ++block) {
    const uint32_t phys = SkipPhys(socket, block);
    if (phys == UINT32_MAX) return ::testing::AssertionFailure() << "no block for " << block;
    if (nand_->Chip(socket).SaveBlock(phys) != ImageBlock(block)) {
      return ::testing::AssertionFailure()
             << "socket " << socket << ": image block " << block << " not in block " << phys;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace opstest
