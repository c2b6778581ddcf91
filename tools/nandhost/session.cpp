#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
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
#include "stdnand/StdNand.h"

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
  int RunRead();
  void SelectReadSocket(bool on);
  // The blocks program, verify and read page: the user range of kind 1 as
  // the module's block flags have left it.
  std::vector<uint32_t> UserBlocks() const;
  // The module's scheme object, null when the engine built none.
  BadBlockMgr* Scheme() const;
  // Empty when the program pass would write every block of the image it is
  // given; else the line that refuses the image.
  std::string CutImage() const;
  // Records where the module's translation put each block of a window that
  // was just programmed.
  void RecordTranslation(uint32_t start, uint32_t count);
  // Names the socket failures reported since the last call after `phase`.
  void NotePhase(const std::string& phase);
  bool SocketFailed(int skt) { return Host().Socket(static_cast<unsigned>(DutOfSocket(skt))).failed; }
  void Collect();

  const RunPlan& plan_;
  const Options& o_;
  Progress& progress_;
  Report& report_;
  Geometry geo_;
  std::unique_ptr<sim::NandProgrammer> programmer_;
  FlashAlg64* alg_ = nullptr;
  bool raised_ = false;
  // The first raise that left the module (a raise the module caught
  // itself, such as a missing key ending a list, is not the run's error).
  std::optional<RaisedError> leftModule_;
  std::FILE* readOut_ = nullptr;
  uint32_t calls_ = 0;  // module calls of the running operation
  bool opReturned_ = false;  // some operation returned
  bool completed_ = false;   // every operation returned 0
  size_t failsNamed_ = 0;
  std::vector<std::string> failPhases_;  // per host socket failure
  bool recorded_ = false;                // a program window was recorded
  std::map<int, std::map<uint32_t, uint32_t>> translation_;  // socket -> image block -> physical
};

template <typename Fn>
bool Run::Call(Fn&& fn) {
  ++calls_;
  try {
    fn();
    return true;
  } catch (const HostErrorRaised&) {
    // The host recorded this raise last (the ones the module caught came
    // before it); its record keeps the whole text and file.
    const std::vector<sim::RaisedError>& errors = Host().Errors();
    if (!leftModule_ && !errors.empty()) {
      const sim::RaisedError& e = errors.back();
      leftModule_ = RaisedError{e.code, e.text, e.file, e.line};
    }
    raised_ = true;
    return false;
  }
}

void Run::SetUpProgrammer() {
  sim::NandSetup setup;
  setup.fpga_version = o_.accelerated ? kAcceleratedFpga : kStandardFpga;
  setup.fpga_revision = static_cast<uint8_t>(o_.accelerated ? o_.fpgaRevision : 0);
  setup.chips_present = IndexMask(o_.sockets);
  setup.chip.bad_mark.whole_spare = o_.badMarks == Options::BadMarks::Spare;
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
  for (const auto& [name, text] : o_.textFeatures) host.SetTextFeature(name, text);
  host.SetFeature(kSchemeFeature, plan_.schemeId);
  if (o_.hostOp) host.SetOperationCode(*o_.hostOp);
  if (o_.stopAt) host.AbortAtBlock(*o_.stopAt);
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

std::vector<uint32_t> Run::UserBlocks() const {
  std::vector<uint32_t> blocks;
  const sim::SimHost& host = programmer_->Host();
  for (uint32_t b = 0; b < geo_.blocks; ++b)
    if (host.InUserRange(1, b)) blocks.push_back(b);
  return blocks;
}

BadBlockMgr* Run::Scheme() const { return static_cast<StdNand*>(static_cast<FlashAlg*>(alg_))->m_bb_mgr_p; }

// The engine programs a window only up to the scheme's program count, which
// the scheme has settled once it is built and has read the sockets (after
// power-up). An image block of the user range at or past that count is
// never written: holding data (anything but 0xFF), it refuses the image.
std::string Run::CutImage() const {
  BadBlockMgr* scheme = Scheme();
  if (!Has(o_.ops, Op::Program) || !plan_.image->IsOpen() || scheme == nullptr) return "";
  const uint32_t programs = scheme->NumBlocksProgGet();
  const uint32_t imageBlocks = plan_.image->Blocks();
  std::vector<uint8_t> block;
  for (uint32_t b : UserBlocks()) {
    if (b < programs || b >= imageBlocks) continue;
    plan_.image->ReadBlocks(b, 1, block);
    if (std::all_of(block.begin(), block.end(), [](uint8_t v) { return v == 0xFF; })) continue;
    return "the image's " + std::to_string(imageBlocks) + " blocks hold data in block " + std::to_string(b) +
           ", but scheme " + std::to_string(plan_.schemeId) + " programs " + std::to_string(programs) +
           " blocks; nothing was erased or programmed";
  }
  return "";
}

void Run::RecordTranslation(uint32_t start, uint32_t count) {
  BadBlockMgr* scheme = Scheme();
  if (scheme == nullptr) return;
  const uint32_t imageBlocks = plan_.image->IsOpen() ? plan_.image->Blocks() : 0;
  const uint32_t translated = std::max(scheme->NumBlocksProgGet(), scheme->NumBlocksReadGet());
  const sim::SimHost& host = programmer_->Host();
  for (uint32_t b = start; b < start + count && b < imageBlocks; ++b) {
    // The blocks the engine translated itself: those in the range, and
    // below the scheme's counts (the others keep their number).
    if (!host.InUserRange(1, b)) continue;
    uint32_t phys[4] = {b, b, b, b};
    if (b < translated) scheme->BlockNumTranslate(b, phys);
    for (int skt : o_.sockets) translation_[skt][b] = phys[DutOfSocket(skt)];
  }
  recorded_ = true;
}

void Run::NotePhase(const std::string& phase) {
  const size_t fails = Host().SocketFails().size();
  for (; failsNamed_ < fails; ++failsNamed_) failPhases_.push_back(phase);
}

int Run::RunWindows(Op op) {
  sim::SimHost& host = Host();
  const uint32_t blockBytes = geo_.BlockBytes();
  std::vector<uint8_t>& window = host.Image();
  const std::vector<uint32_t> blocks = UserBlocks();
  // Read-back offsets count from FIRST, or from a lower block the module
  // added to the range.
  const uint32_t base = blocks.empty() ? plan_.first : std::min(plan_.first, blocks.front());
  for (size_t i = 0; i < blocks.size();) {
    // A window: up to kWindowBlocks consecutive blocks of the range.
    const uint32_t start = blocks[i];
    uint32_t count = 1;
    while (i + count < blocks.size() && count < kWindowBlocks && blocks[i + count] == start + count) ++count;
    i += count;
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
                     std::to_string(blocks.front()) + "-" + std::to_string(blocks.back()));
    int r = 0;
    const bool returned = Call([&] {
      if (op == Op::Program) r = alg_->Program(info);
      if (op == Op::Verify) r = alg_->Verify(info);
      if (op == Op::Read) r = alg_->Read(info);
    });
    if (!returned) return kExitRaised;
    if (op == Op::Program && plan_.wantPlacement) RecordTranslation(start, count);
    if (op == Op::Read) {
      const long at = static_cast<long>(static_cast<uint64_t>(blockBytes) * (start - base));
      if (std::fseek(readOut_, at, SEEK_SET) != 0 || std::fwrite(window.data(), 1, bytes, readOut_) != bytes)
        throw ToolError("cannot write '" + o_.readOut + "'");
    }
    if (r != 0) return r;
  }
  return 0;
}

// A read of a socket that has failed reads nothing and says so.
int Run::RunRead() {
  const std::string skt = "Skt" + std::to_string(*o_.readSkt);
  if (SocketFailed(*o_.readSkt)) {
    std::fprintf(stderr, "nandhost: read: %s has failed; nothing was read\n", skt.c_str());
    return kExitSocketsFailed;
  }
  SelectReadSocket(true);
  int r = RunWindows(Op::Read);
  SelectReadSocket(false);
  if (std::fflush(readOut_) != 0) throw ToolError("cannot write '" + o_.readOut + "'");
  if (r == 0 && SocketFailed(*o_.readSkt)) {
    std::fprintf(stderr, "nandhost: read: %s failed during the read; '%s' is not its contents\n", skt.c_str(),
                 o_.readOut.c_str());
    r = kExitSocketsFailed;
  }
  return r;
}

int Run::RunOp(Op op) {
  int r = 0;
  bool returned = true;
  switch (op) {
    case Op::Id:
      // The module answers 1 when the sockets answered: reported as 0.
      returned = Call([&] { r = alg_->IDCheck() ? 0 : kExitSocketsFailed; });
      break;
    case Op::Erase: returned = Call([&] { r = alg_->Erase(); }); break;
    case Op::Blank: returned = Call([&] { r = alg_->BlankCheck(); }); break;
    case Op::Program:
    case Op::Verify: return RunWindows(op);
    case Op::Read: return RunRead();
  }
  return returned ? r : kExitRaised;
}

void Run::Collect() {
  sim::SimHost& host = Host();
  if (leftModule_) report_.error = *leftModule_;
  for (const sim::SocketFailCall& f : host.SocketFails())
    report_.socketFailures.push_back({f.op, f.mask, f.address, f.value});
  report_.eventLog = host.EventLog();
  report_.hostViolations = host.Violations();
  if (host.OutstandingAllocations() != 0)
    report_.hostViolations.push_back(std::to_string(host.OutstandingAllocations()) + " host memory blocks (" +
                                     std::to_string(host.OutstandingBytes()) +
                                     " bytes) left allocated after the module was unloaded");

  for (const auto& [name, value] : o_.features)
    if (!host.FeaturesAsked().count(name)) report_.unreadFeatures.push_back(name);
  for (const auto& [name, text] : o_.textFeatures)
    if (!host.FeaturesAsked().count(name)) report_.unreadFeatures.push_back(name);
  std::sort(report_.unreadFeatures.begin(), report_.unreadFeatures.end());
  report_.unreadFeatures.erase(std::unique(report_.unreadFeatures.begin(), report_.unreadFeatures.end()),
                               report_.unreadFeatures.end());

  const std::map<int, std::vector<uint32_t>> reported = ModuleBadBlocks(report_.eventLog);
  ChipStore store(*programmer_);
  for (int skt = 1; skt <= kSockets; ++skt) {
    SocketReport s;
    s.skt = skt;
    s.populated = std::find(o_.sockets.begin(), o_.sockets.end(), skt) != o_.sockets.end();
    if (s.populated) {
      const unsigned dut = static_cast<unsigned>(DutOfSocket(skt));
      s.failed = host.Socket(dut).failed;
      for (size_t k = 0; k < host.SocketFails().size() && k < failPhases_.size(); ++k)
        if (s.failedIn.empty() && (host.SocketFails()[k].mask >> dut) & 1u) s.failedIn = failPhases_[k];
      s.notRun = !opReturned_;
      s.stopped = !completed_;
      const sim::NandChip& chip = programmer_->Chip(dut);
      for (uint32_t b = 0; b < geo_.blocks; ++b)
        if (chip.IsFactoryBad(b)) s.factoryBad.push_back(b);
      const auto it = reported.find(skt);
      if (it != reported.end()) s.badBlocks = it->second;
      if (plan_.wantPlacement && plan_.image->IsOpen())
        s.placement = recorded_ ? ConfirmPlacement(*plan_.image, translation_[skt], skt, geo_, store)
                                : FindPlacement(*plan_.image, plan_.first, plan_.last, skt, geo_, store);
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
    NotePhase(OpName(op));
    const bool opRaised = raised_ && !raisedBefore;
    opReturned_ = opReturned_ || !opRaised;
    report_.operations.push_back({OpName(op), opRaised ? 0 : r, opRaised, calls_});
    if (op == Op::Program && !opRaised) ApplyFlips(o_.faults, *programmer_);
    if (r != 0) return r;
  }
  completed_ = true;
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
  std::string cut;
  TWAlgorithm* alg = LoadModule(Host());
  if (alg == nullptr || alg->AlgoTypeGet() != AlgorithmTypes::ALGO_TYPE_STDNAND) {
    UnloadModule();
    throw ToolError("the module built no NAND algorithm object");
  }
  alg_ = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));

  const bool initialized = Call([&] { alg_->Initialize(); });
  NotePhase("initialize");
  if (initialized) {
    progress_.Start("power-up");
    const bool up = Call([&] { alg_->PowerUp(); });
    progress_.Stop(up ? 0 : kExitRaised);
    NotePhase("power-up");
    if (up) {
      // A failure of nandhost's own (a file it cannot write) ends the
      // operations, not the power cycle: the module is powered down and
      // unloaded first.
      try {
        cut = CutImage();
        if (cut.empty()) status = RunOps();
      } catch (const std::exception& e) {
        hostFailure = e.what();
      }
    }
    // The supplies go off whatever happened after power-up began.
    progress_.Start("power-down");
    const bool down = Call([&] { alg_->PowerDown(); });
    progress_.Stop(down ? 0 : kExitRaised);
    NotePhase("power-down");
  }
  if (raised_ && status == 0) status = kExitRaised;
  UnloadModule();
  // A refused image leaves the chips as they were: nothing is saved and no
  // report or log is written.
  if (!cut.empty() && !raised_ && hostFailure.empty()) throw ImageCut(cut);
  if (readOut_ && std::fclose(readOut_) != 0 && hostFailure.empty()) hostFailure = "cannot write '" + o_.readOut + "'";
  readOut_ = nullptr;

  Collect();
  if (status == 0)
    for (const SocketReport& s : report_.sockets)
      if (s.populated && s.failed) status = kExitSocketsFailed;
  ChipStore store(*programmer_);
  // Both folders are saved as far as they can be, whatever fails first.
  for (const std::string* dir : {&o_.devices, &o_.dump}) {
    if (dir->empty()) continue;
    try {
      SaveDevices(*dir, o_.sockets, geo_, store);
    } catch (const std::exception& e) {
      if (hostFailure.empty()) hostFailure = e.what();
    }
  }
  report_.toolFailure = hostFailure;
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
