// The host stand-in: a FlashProgAPI service table as the programmer's host
// software provides it, with everything a test needs to script its answers
// and to see what the module asked of it.
//
// Sockets are indexed 0..3 (index i is DUT i+1, shown to the user as socket
// number 4 - i). Each socket is a job member or not, failed or not, and
// switched off or not; it takes part while it is a job member, not failed
// and not switched off. SocketFail masks carry bit i for index i;
// DutStateSet and HostSlot38 take socket numbers. With registers attached,
// the enabled DUT mask of the DUT register follows the states: a socket
// that fails or is switched off loses its DUT bit, one switched back on
// gets it again.
//
// All services run in the host's process (the caller's thread), one call
// at a time; nothing here is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "ImagePageInfo.h"

namespace sim {

class ProgrammerRegisters;

// One call of a host service, as the call log keeps it.
struct HostCall {
  std::string service;
  std::vector<uint64_t> args;
  std::string text;  // name or text argument, when the service has one
};

struct RaisedError {
  uint32_t code;
  uint32_t line;
  std::string file;
  std::string text;
  bool hasText;
};

struct SocketFailCall {
  uint32_t op;
  uint32_t mask;
  uint32_t address;
  uint32_t value;
  int answer;
};

struct BlockFlagCall {
  uint32_t kind;
  uint32_t block;
  uint32_t flag;
};

// A pin service call: HostSlot06 (mode 0) or PinDriverSet.
struct PinEvent {
  enum Service { kPinSet, kPinDriver } service;
  uint32_t pin;
  uint32_t mode;
  uint32_t level;
};

struct SocketState {
  bool jobMember = true;
  bool failed = false;
  bool switchedOff = false;
  bool TakesPart() const { return jobMember && !failed && !switchedOff; }
};

class SimHost : public FlashProgAPI {
 public:
  static constexpr unsigned kSockets = 4;
  static constexpr size_t kEventLogLineMax = 85;

  using SupplyObserver = std::function<void(unsigned supply, uint16_t level, uint32_t flag)>;
  using PinObserver = std::function<void(const PinEvent&)>;
  // Called by the wait services HostSlot11 (slot 11) and HostSlot12.
  using WaitHook = std::function<void(unsigned slot, uint32_t value)>;

  SimHost();
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // ---- set-up -----------------------------------------------------------
  void SetFeature(const std::string& name, uint32_t value) { features_[name] = value; }
  void ClearFeature(const std::string& name) { features_.erase(name); }
  // Asked by SFValueGet for a feature that is not set: returns whether the
  // feature is present and, if so, its value in *value. What it answers is
  // kept as if set (or cleared), so a name asked again gets the same answer.
  using FeatureSource = std::function<bool(const std::string& name, uint32_t* value)>;
  void SetFeatureSource(FeatureSource source) { featureSource_ = std::move(source); }
  void SetTextFeature(const std::string& name, const std::string& text) { textFeatures_[name] = text; }
  void ClearTextFeature(const std::string& name) { textFeatures_.erase(name); }
  void SetInfoText(uint32_t index, const std::string& text) { infoTexts_[index] = text; }
  // HostBufferGet answers; selector 8 (16-bit words in bus byte order)
  // answers 1 until set.
  void SetHostBuffer(uint32_t selector, uint32_t value) { hostBuffers_[selector] = value; }
  void SetOperationCode(uint32_t code) { options_[0] = code; }
  uint32_t* Options() { return options_; }
  void SetHostSlot33Answer(std::function<int(uint32_t pin)> answer) { slot33_ = std::move(answer); }

  // The image as the host keeps it: pages of main and spare bytes.
  void SetImage(std::vector<uint8_t> image) { image_ = std::move(image); }
  std::vector<uint8_t>& Image() { return image_; }
  // A host that pages its image through a window keeps only the window in
  // Image(); ImageRead then takes the image from this source, which copies
  // up to `length` bytes from image offset `offset` to `dst` and returns
  // how many the image has there.
  using ImageSource = std::function<uint32_t(uint32_t offset, uint8_t* dst, uint32_t length)>;
  void SetImageSource(ImageSource source) { imageSource_ = std::move(source); }
  // A window of the image store covering `length` bytes from `offset`.
  ImagePageInfo Window(uint32_t offset, uint32_t length, uint32_t startBlock, uint32_t numBlocks);
  // Sizes of the image workspace (ImageInfoGet) and the work area
  // (WorkAreaGet; 170 blocks by default, the most a scheme carves out of
  // it); both are allocated on first use.
  void SetImageWorkspaceSize(size_t bytes) { imageWorkspaceSize_ = bytes; }
  void SetWorkAreaSize(size_t bytes) { workAreaSize_ = bytes; }
  size_t WorkAreaSize() const { return workAreaSize_; }

  // User ranges per kind for BlockInUserRange (inclusive); a kind without
  // a range has every block in range. The block flags a scheme sets edit
  // the host's block list at once: flag 0 takes a block out of its kind's
  // range, flag 1 puts it in (a table block past the image, say).
  void SetUserRange(uint32_t kind, uint32_t first, uint32_t last) { ranges_[kind] = {first, last}; }
  void ClearUserRanges() { ranges_.clear(); }
  // What BlockInUserRange answers now, without a call being logged.
  bool InUserRange(uint32_t kind, uint32_t block) const;

  // AbortRequested answers 0 for the next `calls` calls, then 1.
  void AbortAfterCalls(uint64_t calls) { abortAfter_ = abortQueries_ + calls; }
  // AbortRequested answers 1 once BlockInUserRange has been asked about
  // `block` (the engine asks about each block before its stop query).
  void AbortAtBlock(uint32_t block) {
    abortBlock_ = block;
    abortBlockSeen_ = false;
  }
  void NeverAbort() {
    abortAfter_ = UINT64_MAX;
    abortBlock_ = UINT32_MAX;
    abortBlockSeen_ = false;
  }

  // The n-th HostMemAlloc from now (1 = the next) returns null.
  void FailAllocation(uint64_t n) { failAllocationAt_ = allocations_ + n; }

  // SocketFail answers: scripted ones first (in order), then the host's
  // own: 0 once every job socket has failed, else 1.
  void ScriptSocketFailAnswers(std::vector<int> answers) { scriptedFails_ = std::move(answers); }
  void SetJobMask(unsigned mask);
  SocketState& Socket(unsigned index) { return sockets_[index]; }
  const SocketState& Socket(unsigned index) const { return sockets_[index]; }
  // Bit i set for each socket index i that takes part.
  unsigned ActiveMask() const;

  // DUT register kept in step with the socket states (may be null).
  void AttachRegisters(ProgrammerRegisters* regs) { regs_ = regs; }

  void AddSupplyObserver(SupplyObserver observer) { supplyObservers_.push_back(std::move(observer)); }
  void AddPinObserver(PinObserver observer) { pinObservers_.push_back(std::move(observer)); }
  void AddWaitHook(WaitHook hook) { waitHooks_.push_back(std::move(hook)); }

  // ---- records ----------------------------------------------------------
  const std::vector<std::string>& EventLog() const { return eventLog_; }
  // Broken rules of the interface (a line over 85 characters, a free of
  // memory the host did not hand out, an unknown selector, ...); a test
  // that produced any fails.
  const std::vector<std::string>& Violations() const { return violations_; }
  const std::vector<RaisedError>& Errors() const { return errors_; }
  const std::vector<SocketFailCall>& SocketFails() const { return socketFails_; }
  const std::vector<BlockFlagCall>& BlockFlagSets() const { return blockFlags_; }
  // Marks in effect after the last commit: (kind, block) -> flag.
  const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& CommittedBlockFlags() const { return committed_; }
  unsigned BlockFlagCommits() const { return commits_; }
  // Marks in effect now, committed or not: (kind, block) -> flag.
  const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& BlockFlags() const { return flagsNow_; }
  const std::vector<HostCall>& Calls() const { return calls_; }
  // Names the module asked for through SFValueGet or SFTextGet.
  const std::set<std::string>& FeaturesAsked() const { return featuresAsked_; }
  size_t CallCount(const std::string& service) const;
  const std::vector<PinEvent>& PinEvents() const { return pinEvents_; }
  uint16_t SupplyLevel(unsigned supply) const { return supply < 3 ? supplies_[supply] : 0; }
  uint64_t AbortQueries() const { return abortQueries_; }
  uint64_t Allocations() const { return allocations_; }
  size_t OutstandingAllocations() const { return memory_.size(); }
  size_t OutstandingBytes() const;
  void ClearRecords();

  // ---- FlashProgAPI -----------------------------------------------------
  void Supply1Set(uint16_t level, uint32_t flag) override { Supply(0, level, flag); }
  void Supply2Set(uint16_t level, uint32_t flag) override { Supply(1, level, flag); }
  void Supply3Set(uint16_t level, uint32_t flag) override { Supply(2, level, flag); }
  void HostSlot06(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) override;
  int AbortRequested() override;
  void PinDriverSet(uint32_t pin, uint32_t mode, uint32_t level) override;
  void HostSlot11(uint32_t value) override;
  void HostSlot12(uint32_t value, uint32_t flag) override;
  uintptr_t HostValue13Get() override;
  uintptr_t HostValue14Get() override;
  uintptr_t HostValue15Get() override;
  uintptr_t HostValue16Get() override;
  const char* HostInfoTextGet(uint32_t index) override;
  uint32_t HostBufferGet(uint32_t selector) override;
  uintptr_t SingleSocketBaseGet() override;
  void HostSlot20(uint32_t value) override;
  int SocketFail(uint32_t op, uint32_t dutMask, uint32_t address, uint32_t value) override;
  int BlockInUserRange(uint32_t kind, uint32_t block) override;
  void BlockFlagSet(uint32_t kind, uint32_t block, uint32_t flag) override;
  void HostSlot26(uint32_t value) override;
  int SFTextGet(const char* name, char** text) override;
  void* HostMemAlloc(uint32_t bytes) override;
  void HostMemFree(void* p) override;
  int SFValueGet(const char* name, uint32_t* value) override;
  int HostSlot31(uint32_t value, uint32_t* out) override;
  void EventLogWrite(const char* text) override;
  int HostSlot33(uint32_t pin) override;
  [[noreturn]] void ErrorRaise(uint32_t code, uint32_t line, const char* file, const char* text) override;
  void DutStateSet(uint32_t state, uint32_t socket) override;
  const uint32_t* HostOptionsGet() override;
  int HostSlot38(uint32_t socket) override;
  void ImageInfoGet(void** out) override;
  uint32_t ImageRead(uint32_t offset, void** buffer, uint32_t length) override;
  void WorkAreaGet(void** out) override;
  uintptr_t FPGARegAddrGet(uint32_t selector) override;
  void HostSlot59(uint32_t value) override;
  void HostSlot60(uint32_t value) override;
  void BlockFlagsCommit() override;

 private:
  void Log(const char* service, std::vector<uint64_t> args, std::string text = std::string());
  void Violation(const std::string& what);
  void Supply(unsigned index, uint16_t level, uint32_t flag);
  void NotifyPin(const PinEvent& event);
  void SyncDutMask(unsigned index);
  static int SocketIndexOf(uint32_t socketNumber);

  std::map<std::string, uint32_t> features_;
  FeatureSource featureSource_;
  std::set<std::string> sourceAnswered_;  // names the source was asked about
  std::map<std::string, std::string> textFeatures_;
  std::set<std::string> featuresAsked_;
  std::map<uint32_t, std::string> infoTexts_;
  std::string infoText_;
  std::map<uint32_t, uint32_t> hostBuffers_;
  uint32_t options_[16] = {};
  std::function<int(uint32_t)> slot33_;
  std::vector<uint8_t> image_;
  ImageSource imageSource_;
  std::vector<uint8_t> imageReadBuffer_;
  size_t imageWorkspaceSize_;
  size_t workAreaSize_;
  std::unique_ptr<uint8_t[]> imageWorkspace_;
  std::unique_ptr<uint8_t[]> workArea_;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> ranges_;
  uint64_t abortAfter_ = UINT64_MAX;
  uint64_t abortQueries_ = 0;
  uint32_t abortBlock_ = UINT32_MAX;
  bool abortBlockSeen_ = false;
  uint64_t allocations_ = 0;
  uint64_t failAllocationAt_ = 0;
  std::vector<int> scriptedFails_;
  SocketState sockets_[kSockets];
  ProgrammerRegisters* regs_ = nullptr;
  std::vector<SupplyObserver> supplyObservers_;
  std::vector<PinObserver> pinObservers_;
  std::vector<WaitHook> waitHooks_;

  std::vector<std::string> eventLog_;
  std::vector<std::string> violations_;
  std::vector<RaisedError> errors_;
  std::vector<SocketFailCall> socketFails_;
  std::vector<BlockFlagCall> blockFlags_;
  std::vector<BlockFlagCall> pendingFlags_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> flagsNow_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> committed_;
  unsigned commits_ = 0;
  std::vector<HostCall> calls_;
  std::vector<PinEvent> pinEvents_;
  uint16_t supplies_[3] = {};
  std::map<void*, uint32_t> memory_;
};

}  // namespace sim
