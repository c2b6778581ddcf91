// The host's service table, as the module calls it.
//
// The host hands the module a `ProgAPI` object in its first signal; for API
// type 2 that object is a `FlashProgAPI`, whose services are virtual
// operations at fixed positions. A host compiled against this order calls
// the right service, so the order below is part of the interface: the first
// position is reserved and every unused position keeps a placeholder of its
// own. Values passed and returned are 32-bit on the target; addresses are
// pointer-sized.
#pragma once

#include <cstdint>

// What `FlashProgAPI::ErrorRaise` throws: it never returns to the module.
// The module lets it pass (a scheme that treats a missing partition key as
// the end of its list catches it); the host's side of each operation call
// catches it and records the error.
struct HostErrorRaised {
  uint32_t code;
  uint32_t line;
  char file[128];
  char text[512];
};

class ProgAPI {
 public:
  virtual void Slot00Reserved() {}

 protected:
  ProgAPI() = default;
  ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
 public:
  virtual void Slot01Reserved() {}
  // Supply levels; flag 1 on the last call of a power-up or power-down.
  virtual void Supply1Set(uint16_t level, uint32_t flag) = 0;                        // 2
  virtual void Supply2Set(uint16_t level, uint32_t flag) = 0;                        // 3
  virtual void Supply3Set(uint16_t level, uint32_t flag) = 0;                        // 4
  virtual void Slot05Reserved() {}
  // Drives a pin code of the socket adapter to a level (0/1).
  virtual void HostSlot06(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) = 0;  // 6
  // Non-zero: the user asked to stop.
  virtual int AbortRequested() = 0;                                                  // 7
  virtual void Slot08Reserved() {}
  virtual void Slot09Reserved() {}
  // Sets a pin driver's mode (1 output, 4 input) and level.
  virtual void PinDriverSet(uint32_t pin, uint32_t mode, uint32_t level) = 0;        // 10
  // Waits; the stand-in lets every chip finish what it is doing.
  virtual void HostSlot11(uint32_t value) = 0;                                       // 11
  virtual void HostSlot12(uint32_t value, uint32_t flag) = 0;                        // 12
  virtual uintptr_t HostValue13Get() = 0;                                            // 13
  // Base address of the gang (all-socket) register block.
  virtual uintptr_t HostValue14Get() = 0;                                            // 14
  // Addresses of the compare-value port and the compare-mask register.
  virtual uintptr_t HostValue15Get() = 0;                                            // 15
  virtual uintptr_t HostValue16Get() = 0;                                            // 16
  // Information text by index; 18 is the image size in decimal.
  virtual const char* HostInfoTextGet(uint32_t index) = 0;                           // 17
  // With 8: non-zero when 16-bit words are in bus byte order.
  virtual uint32_t HostBufferGet(uint32_t selector) = 0;                             // 18
  // Base address of the single-socket register block.
  virtual uintptr_t SingleSocketBaseGet() = 0;                                       // 19
  virtual void HostSlot20(uint32_t value) = 0;                                       // 20
  // Fails the DUTs of the mask for an operation; 0: no socket left.
  virtual int SocketFail(uint32_t op, uint32_t dutMask, uint32_t address, uint32_t value) = 0;  // 21
  virtual void Slot22Reserved() {}
  virtual void Slot23Reserved() {}
  // Non-zero when the block lies in the user's range of that kind.
  virtual int BlockInUserRange(uint32_t kind, uint32_t block) = 0;                   // 24
  // Per-block marks: kind 1 program, kind 0 erase; flag 1 do, 0 do not.
  virtual void BlockFlagSet(uint32_t kind, uint32_t block, uint32_t flag) = 0;       // 25
  virtual void HostSlot26(uint32_t value) = 0;                                       // 26
  // A text-valued special feature: *text points at the caller's 257-byte
  // buffer; afterwards the caller copies from wherever *text points.
  virtual int SFTextGet(const char* name, char** text) = 0;                          // 27
  virtual void* HostMemAlloc(uint32_t bytes) = 0;                                    // 28
  virtual void HostMemFree(void* p) = 0;                                             // 29
  // Non-zero when the feature is set (value stored); else *value is kept.
  virtual int SFValueGet(const char* name, uint32_t* value) = 0;                     // 30
  virtual int HostSlot31(uint32_t value, uint32_t* out) = 0;                         // 31
  // One event-log line of at most 85 characters.
  virtual void EventLogWrite(const char* text) = 0;                                  // 32
  // Non-zero when the pin is to be driven too.
  virtual int HostSlot33(uint32_t pin) = 0;                                          // 33
  // Raises an error to the host. Does not return (throws HostErrorRaised).
  [[noreturn]] virtual void ErrorRaise(uint32_t code, uint32_t line, const char* file,
                                       const char* text) = 0;                        // 34
  // Switches sockets off (4) or back on (1); mask is a socket number.
  virtual void DutStateSet(uint32_t state, uint32_t socket) = 0;                     // 35
  virtual void Slot36Reserved() {}
  // The host's option record; the first word is the operating mode.
  virtual const uint32_t* HostOptionsGet() = 0;                                      // 37
  // Asked with a socket number; 1: the socket takes part in the job (a job
  // member, not failed and not switched off), so a caller may switch it off.
  virtual int HostSlot38(uint32_t socket) = 0;                                       // 38
  virtual void Slot39Reserved() {}
  virtual void Slot40Reserved() {}
  // Stores the address of a host workspace that holds image data.
  virtual void ImageInfoGet(void** out) = 0;                                         // 41
  // Makes `length` image bytes from `offset` available at *buffer; returns
  // the number of bytes made available.
  virtual uint32_t ImageRead(uint32_t offset, void** buffer, uint32_t length) = 0;   // 42
  // Stores the address of a host work area the caller may use until it is
  // destroyed (never freed by the caller).
  virtual void WorkAreaGet(void** out) = 0;                                          // 43
  virtual void Slot44Reserved() {}
  virtual void Slot45Reserved() {}
  virtual void Slot46Reserved() {}
  virtual void Slot47Reserved() {}
  virtual void Slot48Reserved() {}
  virtual void Slot49Reserved() {}
  virtual void Slot50Reserved() {}
  virtual void Slot51Reserved() {}
  // Address of a programmer register by selector.
  virtual uintptr_t FPGARegAddrGet(uint32_t selector) = 0;                           // 52
  virtual void Slot53Reserved() {}
  virtual void Slot54Reserved() {}
  virtual void Slot55Reserved() {}
  virtual void Slot56Reserved() {}
  virtual void Slot57Reserved() {}
  virtual void Slot58Reserved() {}
  // 0 as bad-block detection starts, 1 at its exits.
  virtual void HostSlot59(uint32_t value) = 0;                                       // 59
  // 1 after power-up, 0 at power-down.
  virtual void HostSlot60(uint32_t value) = 0;                                       // 60
  virtual void Slot61Reserved() {}
  // Makes the marks set since the last commit take effect.
  virtual void BlockFlagsCommit() = 0;                                               // 62

 protected:
  FlashProgAPI() = default;
  ~FlashProgAPI() = default;
};
