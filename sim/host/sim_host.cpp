#include "sim/host/sim_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/hw/address_map.h"
#include "sim/hw/programmer_regs.h"

namespace sim {
namespace {

// Default sizes: one block of 64 pages of 2048 + 64 words for the image
// workspace, 100 such blocks for the work area.
constexpr size_t kFullPageBytes = 2 * (2048 + 64);
constexpr size_t kBlockBytes = 64 * kFullPageBytes;

constexpr size_t kSfTextMax = 256;  // the caller's buffer holds 257 bytes

uint64_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

SimHost::SimHost() : imageWorkspaceSize_(kBlockBytes), workAreaSize_(170 * kBlockBytes) {
  hostBuffers_[8] = 1;
}

SimHost::~SimHost() {
  for (auto& [p, size] : memory_) std::free(p);
}

ImagePageInfo SimHost::Window(uint32_t offset, uint32_t length, uint32_t startBlock, uint32_t numBlocks) {
  ImagePageInfo info{};
  if (offset > image_.size()) offset = static_cast<uint32_t>(image_.size());
  if (length > image_.size() - offset) length = static_cast<uint32_t>(image_.size() - offset);
  info.pBuffer = reinterpret_cast<uintptr_t>(image_.data() + offset);
  info.pBufferLast = info.pBuffer + (length == 0 ? 0 : length - 1);
  info.imageOffset = offset;
  info.startBlock = startBlock;
  info.numBlocks = numBlocks;
  return info;
}

void SimHost::SetJobMask(unsigned mask) {
  for (unsigned i = 0; i < kSockets; ++i) {
    sockets_[i].jobMember = (mask >> i) & 1u;
    SyncDutMask(i);
  }
}

unsigned SimHost::ActiveMask() const {
  unsigned mask = 0;
  for (unsigned i = 0; i < kSockets; ++i) {
    if (sockets_[i].TakesPart()) mask |= 1u << i;
  }
  return mask;
}

size_t SimHost::CallCount(const std::string& service) const {
  size_t n = 0;
  for (const HostCall& call : calls_) n += call.service == service;
  return n;
}

size_t SimHost::OutstandingBytes() const {
  size_t n = 0;
  for (auto& [p, size] : memory_) n += size;
  return n;
}

void SimHost::ClearRecords() {
  eventLog_.clear();
  violations_.clear();
  errors_.clear();
  socketFails_.clear();
  blockFlags_.clear();
  calls_.clear();
  pinEvents_.clear();
}

void SimHost::Log(const char* service, std::vector<uint64_t> args, std::string text) {
  calls_.push_back({service, std::move(args), std::move(text)});
}

void SimHost::Violation(const std::string& what) { violations_.push_back(what); }

void SimHost::Supply(unsigned index, uint16_t level, uint32_t flag) {
  static const char* const kNames[] = {"Supply1Set", "Supply2Set", "Supply3Set"};
  Log(kNames[index], {level, flag});
  supplies_[index] = level;
  for (auto& observer : supplyObservers_) observer(index + 1, level, flag);
}

void SimHost::NotifyPin(const PinEvent& event) {
  pinEvents_.push_back(event);
  for (auto& observer : pinObservers_) observer(event);
}

void SimHost::HostSlot06(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) {
  Log("HostSlot06", {pin, level, a, b});
  NotifyPin({PinEvent::kPinSet, pin, 0, level});
}

int SimHost::AbortRequested() {
  Log("AbortRequested", {});
  const uint64_t call = abortQueries_++;
  return call >= abortAfter_ || abortBlockSeen_ ? 1 : 0;
}

void SimHost::PinDriverSet(uint32_t pin, uint32_t mode, uint32_t level) {
  Log("PinDriverSet", {pin, mode, level});
  NotifyPin({PinEvent::kPinDriver, pin, mode, level});
}

void SimHost::HostSlot11(uint32_t value) {
  Log("HostSlot11", {value});
  for (auto& hook : waitHooks_) hook(11, value);
}

void SimHost::HostSlot12(uint32_t value, uint32_t flag) {
  Log("HostSlot12", {value, flag});
  for (auto& hook : waitHooks_) hook(12, value);
}

uintptr_t SimHost::HostValue13Get() {
  Log("HostValue13Get", {});
  return addr::kHostWord13;
}

uintptr_t SimHost::HostValue14Get() {
  Log("HostValue14Get", {});
  return addr::kGangDataPort;
}

uintptr_t SimHost::HostValue15Get() {
  Log("HostValue15Get", {});
  return addr::kComparePort;
}

uintptr_t SimHost::HostValue16Get() {
  Log("HostValue16Get", {});
  return addr::kCompareMask;
}

const char* SimHost::HostInfoTextGet(uint32_t index) {
  Log("HostInfoTextGet", {index});
  auto it = infoTexts_.find(index);
  if (it != infoTexts_.end()) {
    infoText_ = it->second;
  } else if (index == 18) {
    infoText_ = std::to_string(image_.size());
  } else {
    infoText_.clear();
  }
  return infoText_.c_str();
}

uint32_t SimHost::HostBufferGet(uint32_t selector) {
  Log("HostBufferGet", {selector});
  auto it = hostBuffers_.find(selector);
  return it == hostBuffers_.end() ? 0 : it->second;
}

uintptr_t SimHost::SingleSocketBaseGet() {
  Log("SingleSocketBaseGet", {});
  return addr::kSingleDataPort;
}

void SimHost::HostSlot20(uint32_t value) { Log("HostSlot20", {value}); }

int SimHost::SocketFail(uint32_t op, uint32_t dutMask, uint32_t address, uint32_t value) {
  Log("SocketFail", {op, dutMask, address, value});
  for (unsigned i = 0; i < kSockets; ++i) {
    if ((dutMask >> i) & 1u) {
      sockets_[i].failed = true;
      SyncDutMask(i);
    }
  }
  int answer;
  if (!scriptedFails_.empty()) {
    answer = scriptedFails_.front();
    scriptedFails_.erase(scriptedFails_.begin());
  } else {
    answer = 0;
    for (const SocketState& s : sockets_) {
      if (s.jobMember && !s.failed) answer = 1;
    }
  }
  socketFails_.push_back({op, dutMask, address, value, answer});
  return answer;
}

int SimHost::BlockInUserRange(uint32_t kind, uint32_t block) {
  Log("BlockInUserRange", {kind, block});
  if (block == abortBlock_) abortBlockSeen_ = true;
  return InUserRange(kind, block) ? 1 : 0;
}

bool SimHost::InUserRange(uint32_t kind, uint32_t block) const {
  auto flag = flagsNow_.find({kind, block});
  if (flag != flagsNow_.end()) return flag->second != 0;
  auto it = ranges_.find(kind);
  if (it == ranges_.end()) return true;
  return block >= it->second.first && block <= it->second.second;
}

void SimHost::BlockFlagSet(uint32_t kind, uint32_t block, uint32_t flag) {
  Log("BlockFlagSet", {kind, block, flag});
  blockFlags_.push_back({kind, block, flag});
  pendingFlags_.push_back({kind, block, flag});
  flagsNow_[{kind, block}] = flag;
}

void SimHost::HostSlot26(uint32_t value) { Log("HostSlot26", {value}); }

int SimHost::SFTextGet(const char* name, char** text) {
  Log("SFTextGet", {}, name != nullptr ? name : "");
  if (name == nullptr || text == nullptr) {
    Violation("SFTextGet with a null argument");
    return 0;
  }
  featuresAsked_.insert(name);
  auto it = textFeatures_.find(name);
  if (it == textFeatures_.end()) return 0;
  if (*text == nullptr) {
    Violation("SFTextGet without a buffer");
    return 0;
  }
  const size_t n = std::min(it->second.size(), kSfTextMax);
  std::memcpy(*text, it->second.data(), n);
  (*text)[n] = '\0';
  return 1;
}

void* SimHost::HostMemAlloc(uint32_t bytes) {
  Log("HostMemAlloc", {bytes});
  ++allocations_;
  if (allocations_ == failAllocationAt_) return nullptr;
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p != nullptr) memory_[p] = bytes;
  return p;
}

void SimHost::HostMemFree(void* p) {
  Log("HostMemFree", {Addr(p)});
  if (p == nullptr) return;
  auto it = memory_.find(p);
  if (it == memory_.end()) {
    Violation("HostMemFree of memory the host did not hand out");
    return;
  }
  memory_.erase(it);
  std::free(p);
}

int SimHost::SFValueGet(const char* name, uint32_t* value) {
  Log("SFValueGet", {}, name != nullptr ? name : "");
  if (name == nullptr || value == nullptr) {
    Violation("SFValueGet with a null argument");
    return 0;
  }
  featuresAsked_.insert(name);
  auto it = features_.find(name);
  if (it == features_.end() && featureSource_ && sourceAnswered_.count(name) == 0) {
    uint32_t v = 0;
    sourceAnswered_.insert(name);
    if (featureSource_(name, &v)) it = features_.emplace(name, v).first;
  }
  if (it == features_.end()) return 0;
  *value = it->second;
  return 1;
}

int SimHost::HostSlot31(uint32_t value, uint32_t* out) {
  Log("HostSlot31", {value, Addr(out)});
  return 0;
}

void SimHost::EventLogWrite(const char* text) {
  Log("EventLogWrite", {}, text != nullptr ? text : "");
  if (text == nullptr) {
    Violation("EventLogWrite of a null text");
    return;
  }
  const size_t length = std::strlen(text);
  if (length > kEventLogLineMax) {
    Violation("event-log line of " + std::to_string(length) + " characters: " + text);
  }
  eventLog_.emplace_back(text);
}

int SimHost::HostSlot33(uint32_t pin) {
  Log("HostSlot33", {pin});
  return slot33_ ? slot33_(pin) : 0;
}

void SimHost::ErrorRaise(uint32_t code, uint32_t line, const char* file, const char* text) {
  Log("ErrorRaise", {code, line}, text != nullptr ? text : "");
  errors_.push_back({code, line, file != nullptr ? file : "", text != nullptr ? text : "", text != nullptr});
  HostErrorRaised raised{};
  raised.code = code;
  raised.line = line;
  std::snprintf(raised.file, sizeof raised.file, "%s", file != nullptr ? file : "");
  std::snprintf(raised.text, sizeof raised.text, "%s", text != nullptr ? text : "");
  throw raised;
}

int SimHost::SocketIndexOf(uint32_t socketNumber) {
  if (socketNumber < 1 || socketNumber > kSockets) return -1;
  return static_cast<int>(kSockets - socketNumber);
}

void SimHost::SyncDutMask(unsigned index) {
  if (regs_ == nullptr) return;
  const unsigned bit = 1u << index;
  unsigned mask = regs_->EnabledDutMask();
  mask = sockets_[index].TakesPart() ? (mask | bit) : (mask & ~bit);
  regs_->SetEnabledDutMask(mask);
}

void SimHost::DutStateSet(uint32_t state, uint32_t socket) {
  Log("DutStateSet", {state, socket});
  const int index = SocketIndexOf(socket);
  if (index < 0) return;
  if (state == 4) {
    sockets_[index].switchedOff = true;
  } else if (state == 1) {
    sockets_[index].switchedOff = false;
  } else {
    Violation("DutStateSet with state " + std::to_string(state));
    return;
  }
  SyncDutMask(static_cast<unsigned>(index));
}

const uint32_t* SimHost::HostOptionsGet() {
  Log("HostOptionsGet", {});
  return options_;
}

int SimHost::HostSlot38(uint32_t socket) {
  Log("HostSlot38", {socket});
  const int index = SocketIndexOf(socket);
  return index >= 0 && sockets_[index].TakesPart() ? 1 : 0;
}

void SimHost::ImageInfoGet(void** out) {
  Log("ImageInfoGet", {Addr(out)});
  if (out == nullptr) return;
  if (!imageWorkspace_) imageWorkspace_.reset(new uint8_t[imageWorkspaceSize_]());
  *out = imageWorkspace_.get();
}

uint32_t SimHost::ImageRead(uint32_t offset, void** buffer, uint32_t length) {
  Log("ImageRead", {offset, Addr(buffer), length});
  if (buffer == nullptr) return 0;
  if (!imageSource_ && offset >= image_.size()) return 0;
  if (*buffer == nullptr) {
    if (!imageSource_) {
      *buffer = image_.data() + offset;
      return static_cast<uint32_t>(std::min<size_t>(length, image_.size() - offset));
    }
    imageReadBuffer_.assign(length, 0xFF);
    *buffer = imageReadBuffer_.data();
    return imageSource_(offset, imageReadBuffer_.data(), length);
  }
  const uint32_t n = imageSource_ ? length : static_cast<uint32_t>(std::min<size_t>(length, image_.size() - offset));
  // Copies into a host buffer must stay inside it.
  uint8_t* dst = static_cast<uint8_t*>(*buffer);
  for (const auto& area : {std::make_pair(imageWorkspace_.get(), imageWorkspaceSize_),
                           std::make_pair(workArea_.get(), workAreaSize_)}) {
    if (area.first != nullptr && dst >= area.first && dst < area.first + area.second &&
        n > static_cast<size_t>(area.first + area.second - dst)) {
      Violation("ImageRead beyond the end of a host buffer");
      return 0;
    }
  }
  if (imageSource_) return imageSource_(offset, dst, length);
  std::memcpy(dst, image_.data() + offset, n);
  return n;
}

void SimHost::WorkAreaGet(void** out) {
  Log("WorkAreaGet", {Addr(out)});
  if (out == nullptr) return;
  if (!workArea_) workArea_.reset(new uint8_t[workAreaSize_]);
  *out = workArea_.get();
}

uintptr_t SimHost::FPGARegAddrGet(uint32_t selector) {
  Log("FPGARegAddrGet", {selector});
  if (selector >= addr::kSelectorCount) {
    Violation("FPGARegAddrGet of selector " + std::to_string(selector));
    return 0;
  }
  return addr::SelectorAddr(selector);
}

void SimHost::HostSlot59(uint32_t value) { Log("HostSlot59", {value}); }
void SimHost::HostSlot60(uint32_t value) { Log("HostSlot60", {value}); }

void SimHost::BlockFlagsCommit() {
  Log("BlockFlagsCommit", {});
  for (const BlockFlagCall& f : pendingFlags_) committed_[{f.kind, f.block}] = f.flag;
  pendingFlags_.clear();
  ++commits_;
}

}  // namespace sim
