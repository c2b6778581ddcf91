#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "AlgSignals.h"
#include "FlashAlg64"
#include "LM_Phapi.h"
#include "chips.h"
#include "devdir.h"
#include "faults.h"
#include "schemes.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/nand_programmer.h"
#include "sim/ose/kernel.h"

namespace nandhost {

namespace {

constexpr uint16_t kStandardFpga = 0x0100;
constexpr uint16_t kAcceleratedFpga = 0xF111;
// Control register: single-socket mode. DUT register: the enabled DUT mask
// and the index of the DUT that the single-socket port reads.
constexpr uint32_t kSingleSocketMode = 0x0200;
constexpr uint16_t kDutSelection = 0xF300;
// How long the module's main process may take to answer signal 3.
constexpr auto kStartTimeout = std::chrono::seconds(30);

const SIGSELECT kApiReply[] = {1, ALG_API_SIGNAL};
const SIGSELECT kDestroyReply[] = {1, ALG_DESTROY_SIGNAL};

// The module and the stand-in as after a fresh load.
void ResetPlatform() {
  sim::ose::Reset();
  LM_Phapi::ModuleReset();
  sim::Bus::Instance().Clear();
  sim::SystemClock::Reset();
  sim::Interrupts::Reset();
}

unsigned IndexMask(const std::vector<int>& sockets) {
  unsigned mask = 0;
  for (int skt : sockets) mask |= 1u << DutOfSocket(skt);
  return mask;
}

bool Has(const std::vector<Op>& ops, Op op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); }

// The host's side of the load: starts the module, hands it the host table
// and takes the algorithm object. Null when the module built none.
TWAlgorithm* LoadModule(sim::SimHost& host) {
  const PROCESS lm = sim::ose::LoadModuleStart();
  union SIGNAL* sig = alloc(kAlgApiSignalSize, ALG_API_SIGNAL);
  AlgApiPointerSet(sig, static_cast<ProgAPI*>(&host));
  send(&sig, lm);
  // A module without an algorithm never answers signal 3: it says so on
  // the debug output instead.
  const auto until = std::chrono::steady_clock::now() + kStartTimeout;
  const PROCESS self = current_process();
  while (sim::ose::QueuedSignals(self) == 0) {
    if (sim::ose::DebugOutput().find("Unable to create algorithm") != std::string::npos ||
        std::chrono::steady_clock::now() > until)
      return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  union SIGNAL* reply = receive(kApiReply);
  auto* alg = static_cast<TWAlgorithm*>(AlgApiPointerGet(reply));
  free_buf(&reply);
  return alg;
}

void UnloadModule() {
  const PROCESS lm = sim::ose::LoadModuleProcess();
  if (lm != 0) {
    union SIGNAL* sig = alloc(kAlgDestroySignalSize, ALG_DESTROY_SIGNAL);
    send(&sig, lm);
    union SIGNAL* reply = receive(kDestroyReply);
    free_buf(&reply);
  }
  sim::ose::LoadModuleStop();
}

class Run {
 public:
  Run(const RunPlan& plan, Progress& progress, Report& report)
      : plan_(plan), o_(*plan.options), progress_(progress), report_(report), geo_(DeviceGeometry()) {}
  ~Run() {
    if (readOut_) std::fclose(readOut_);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int Execute();

 private:
  sim::SimHost& Host() { return programmer_->Host(); }
  void SetUpProgrammer();
  void SetUpHost();
  // Runs a module call as the host does: a raised error is caught and
  // kept. False when it raised.
  template <typename Fn>
  bool Call(Fn&& fn);
  // The operations in order, up to the first that does not return 0.
  int RunOps();
  int RunOp(Op op);
  int RunWindows(Op op);
  void SelectReadSocket(bool on);
  void Collect();

  const RunPlan& plan_;
  const Options& o_;
  Progress& progress_;
  Report& report_;
  Geometry geo_;
  std::unique_ptr<sim::NandProgrammer> programmer_;
  FlashAlg64* alg_ = nullptr;
  bool raised_ = false;
  std::FILE* readOut_ = nullptr;
  uint32_t calls_ = 0;  // module calls of the running operation
};

template <typename Fn>
bool Run::Call(Fn&& fn) {
  ++calls_;
  try {
    fn();
    return true;
  } catch (const HostErrorRaised&) {
    // The host's own record of the raise (code, line, file, text) is the
    // one reported.
    raised_ = true;
    return false;
  }
}

void Run::SetUpProgrammer() {
  sim::NandSetup setup;
  setup.fpga_version = o_.accelerated ? kAcceleratedFpga : kStandardFpga;
  setup.fpga_revision = static_cast<uint8_t>(o_.accelerated ? o_.fpgaRevision : 0);
  setup.chips_present = IndexMask(o_.sockets);
  programmer_ = std::make_unique<sim::NandProgrammer>(setup);

  ChipStore store(*programmer_);
  if (!o_.devices.empty()) LoadDevices(o_.devices, o_.sockets, geo_, store);
  ApplyFactoryBadBlocks(o_.bad, *programmer_);
  ApplyFaults(o_.faults, *programmer_);
}

void Run::SetUpHost() {
  sim::SimHost& host = Host();
  host.SetJobMask(IndexMask(o_.sockets));
  for (const auto& [name, value] : o_.features) host.SetFeature(name, value);
  host.SetFeature(kSchemeFeature, plan_.schemeId);
  host.SetInfoText(18, std::to_string(plan_.image->IsOpen() ? plan_.image->Size() : 0));
  // Erase asks about kind 0, the other operations about kind 1.
  host.SetUserRange(0, plan_.first, plan_.last);
  host.SetUserRange(1, plan_.first, plan_.last);
  const uint64_t deviceBytes = static_cast<uint64_t>(geo_.BlockBytes()) * geo_.blocks;
  const ImageFile* image = plan_.image;
  host.SetImageSource([image, deviceBytes](uint32_t offset, uint8_t* dst, uint32_t length) -> uint32_t {
    if (offset >= deviceBytes) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, deviceBytes - offset));
    if (image->IsOpen()) {
      image->ReadAt(offset, dst, n);
    } else {
      std::fill(dst, dst + n, uint8_t{0xFF});
    }
    return n;
  });
  LM_Phapi::LMRegisterAPI(&host);
}

// As the host does for a read: single-socket mode on the read socket's DUT
// only, then back to the gang of the sockets that take part.
void Run::SelectReadSocket(bool on) {
  sim::ProgrammerRegisters& regs = programmer_->Registers();
  const uint32_t ctrl = regs.Selector(sim::ProgrammerRegisters::kSelCtrl);
  if (on) {
    const unsigned dut = static_cast<unsigned>(DutOfSocket(*o_.readSkt));
    regs.SetSelector(sim::ProgrammerRegisters::kSelCtrl, ctrl | kSingleSocketMode);
    regs.SetDut(static_cast<uint16_t>((regs.Dut() & ~kDutSelection) | (1u << (12 + dut)) | (dut << 8)));
  } else {
    regs.SetSelector(sim::ProgrammerRegisters::kSelCtrl, ctrl & ~kSingleSocketMode);
    regs.SetDut(static_cast<uint16_t>(regs.Dut() & ~kDutSelection));
    regs.SetEnabledDutMask(Host().ActiveMask());
  }
}

int Run::RunWindows(Op op) {
  sim::SimHost& host = Host();
  const uint32_t blockBytes = geo_.BlockBytes();
  std::vector<uint8_t>& window = host.Image();
  for (uint32_t start = plan_.first; start <= plan_.last; start += kWindowBlocks) {
    const uint32_t count = std::min(kWindowBlocks, plan_.last - start + 1);
    const size_t bytes = static_cast<size_t>(blockBytes) * count;
    window.resize(bytes);
    if (op == Op::Read) {
      std::fill(window.begin(), window.end(), uint8_t{0xFF});
    } else if (plan_.image->IsOpen()) {
      plan_.image->ReadAt(static_cast<uint64_t>(blockBytes) * start, window.data(), bytes);
    } else {
      std::fill(window.begin(), window.end(), uint8_t{0xFF});
    }
    ImagePageInfo info{};
    info.pBuffer = reinterpret_cast<uintptr_t>(window.data());
    info.pBufferLast = info.pBuffer + bytes - 1;
    info.imageOffset = blockBytes * start;
    info.startBlock = start;
    info.numBlocks = count;
    progress_.Detail("blocks " + std::to_string(start) + "-" + std::to_string(start + count - 1) + " of " +
                     std::to_string(plan_.first) + "-" + std::to_string(plan_.last));
    int r = 0;
    const bool returned = Call([&] {
      if (op == Op::Program) r = alg_->Program(info);
      if (op == Op::Verify) r = alg_->Verify(info);
      if (op == Op::Read) r = alg_->Read(info);
    });
    if (!returned) return kExitRaised;
    if (op == Op::Read) {
      const long at = static_cast<long>(static_cast<uint64_t>(blockBytes) * (start - plan_.first));
      if (std::fseek(readOut_, at, SEEK_SET) != 0 || std::fwrite(window.data(), 1, bytes, readOut_) != bytes)
        throw UsageError("cannot write '" + o_.readOut + "'");
    }
    if (r != 0) return r;
  }
  return 0;
}

int Run::RunOp(Op op) {
  int r = 0;
  bool returned = true;
  switch (op) {
    case Op::Id:
      // True when the sockets answered; reported as 0, else 2.
      returned = Call([&] { r = alg_->IDCheck() ? 0 : 2; });
      break;
    case Op::Erase: returned = Call([&] { r = alg_->Erase(); }); break;
    case Op::Blank: returned = Call([&] { r = alg_->BlankCheck(); }); break;
    case Op::Program:
    case Op::Verify: return RunWindows(op);
    case Op::Read: {
      SelectReadSocket(true);
      r = RunWindows(op);
      SelectReadSocket(false);
      if (std::fflush(readOut_) != 0) throw UsageError("cannot write '" + o_.readOut + "'");
      return r;
    }
  }
  return returned ? r : kExitRaised;
}

void Run::Collect() {
  sim::SimHost& host = Host();
  if (!host.Errors().empty()) {
    const sim::RaisedError& e = host.Errors().front();
    report_.error = RaisedError{e.code, e.text, e.file, e.line};
  }
  for (const sim::SocketFailCall& f : host.SocketFails())
    report_.socketFailures.push_back({f.op, f.mask, f.address, f.value});
  report_.eventLog = host.EventLog();
  report_.hostViolations = host.Violations();
  if (host.OutstandingAllocations() != 0)
    report_.hostViolations.push_back(std::to_string(host.OutstandingAllocations()) + " host memory blocks (" +
                                     std::to_string(host.OutstandingBytes()) +
                                     " bytes) left allocated after the module was unloaded");

  ChipStore store(*programmer_);
  const sim::NandGeometry& chipGeo = programmer_->Chip(0).Geometry();
  const uint32_t markUnit = chipGeo.main_units + programmer_->Chip(0).Config().bad_mark.spare_unit;
  const std::vector<uint32_t> markPages = programmer_->Chip(0).Config().bad_mark.pages;
  for (int skt = 1; skt <= kSockets; ++skt) {
    SocketReport s;
    s.skt = skt;
    s.populated = std::find(o_.sockets.begin(), o_.sockets.end(), skt) != o_.sockets.end();
    if (s.populated) {
      const unsigned dut = static_cast<unsigned>(DutOfSocket(skt));
      s.failed = host.Socket(dut).failed;
      const sim::NandChip& chip = programmer_->Chip(dut);
      for (uint32_t b = 0; b < geo_.blocks; ++b) {
        bool bad = chip.IsFactoryBad(b);
        if (!bad && !chip.BlockErased(b))
          for (uint32_t page : markPages) bad = bad || chip.Unit(b, page, markUnit) != 0xFFFF;
        if (bad) s.badBlocks.push_back(b);
      }
      if (plan_.image->IsOpen()) s.placement = FindPlacement(*plan_.image, plan_.first, plan_.last, skt, geo_, store);
    }
    report_.sockets.push_back(std::move(s));
  }
}

int Run::RunOps() {
  if (!Has(o_.ops, Op::Program)) ApplyFlips(o_.faults, *programmer_);
  for (Op op : o_.ops) {
    progress_.Start(OpName(op));
    const bool raisedBefore = raised_;
    calls_ = 0;
    const int r = RunOp(op);
    progress_.Stop(r);
    const bool opRaised = raised_ && !raisedBefore;
    report_.operations.push_back({OpName(op), opRaised ? 0 : r, opRaised, calls_});
    if (op == Op::Program && !opRaised) ApplyFlips(o_.faults, *programmer_);
    if (r != 0) return r;
  }
  return 0;
}

int Run::Execute() {
  ResetPlatform();
  if (o_.debug) sim::ose::DebugToStderr(true);
  if (Has(o_.ops, Op::Read)) {
    readOut_ = std::fopen(o_.readOut.c_str(), "wb");
    if (!readOut_) throw UsageError("cannot write '" + o_.readOut + "'");
  }
  SetUpProgrammer();
  SetUpHost();
  report_.schemeId = plan_.schemeId;
  report_.schemeName = SchemeName(plan_.schemeId);

  int status = 0;
  std::string hostFailure;
  TWAlgorithm* alg = LoadModule(Host());
  if (alg == nullptr || alg->AlgoTypeGet() != AlgorithmTypes::ALGO_TYPE_STDNAND) {
    UnloadModule();
    throw UsageError("the module built no NAND algorithm object");
  }
  alg_ = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));

  if (Call([&] { alg_->Initialize(); })) {
    progress_.Start("power-up");
    const bool up = Call([&] { alg_->PowerUp(); });
    progress_.Stop(up ? 0 : kExitRaised);
    if (up) {
      // A file nandhost cannot read or write ends the operations, not the
      // power cycle: the module is powered down and unloaded first.
      try {
        status = RunOps();
      } catch (const std::exception& e) {
        hostFailure = e.what();
      }
    }
    // The supplies go off whatever happened after power-up began.
    progress_.Start("power-down");
    const bool down = Call([&] { alg_->PowerDown(); });
    progress_.Stop(down ? 0 : kExitRaised);
  }
  if (raised_ && status == 0) status = kExitRaised;
  UnloadModule();
  if (readOut_ && std::fclose(readOut_) != 0 && hostFailure.empty()) hostFailure = "cannot write '" + o_.readOut + "'";
  readOut_ = nullptr;
  if (!hostFailure.empty()) throw UsageError(hostFailure);

  ChipStore store(*programmer_);
  if (!o_.devices.empty()) SaveDevices(o_.devices, o_.sockets, geo_, store);
  if (!o_.dump.empty()) SaveDevices(o_.dump, o_.sockets, geo_, store);
  Collect();
  return status;
}

}  // namespace

Geometry DeviceGeometry() {
  const sim::NandGeometry chip = sim::NandGeometry::Default();
  Geometry geo;
  geo.pageBytes = chip.PageBytes();
  geo.spareBytes = chip.spare_units * chip.UnitBytes();
  geo.pagesPerBlock = chip.pages_per_block;
  geo.blocks = chip.blocks;
  return geo;
}

int RunSession(const RunPlan& plan, Progress& progress, Report& report) {
  Run run(plan, progress, report);
  return run.Execute();
}

}  // namespace nandhost
