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
  // Each position has one line: what the module passes, what it relies on.
  // Reserved positions are never called. Every service runs in the host's
  // calling thread, inside the host's call into the algorithm object.
  virtual void Slot01Reserved() {}                                                   // 1
  // Supply levels (16-bit level code); flag 1 on the last call of a
  // power-up or power-down. No result.
  virtual void Supply1Set(uint16_t level, uint32_t flag) = 0;                        // 2
  virtual void Supply2Set(uint16_t level, uint32_t flag) = 0;                        // 3
  virtual void Supply3Set(uint16_t level, uint32_t flag) = 0;                        // 4
  virtual void Slot05Reserved() {}                                                   // 5
  // Drives a pin code of the socket adapter to a level (0/1); the last two
  // arguments are 0. No result.
  virtual void HostSlot06(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) = 0;  // 6
  // Non-zero: the user asked to stop; the caller ends its loop with result 1.
  virtual int AbortRequested() = 0;                                                  // 7
  virtual void Slot08Reserved() {}                                                   // 8
  virtual void Slot09Reserved() {}                                                   // 9
  // Sets a pin driver's mode (1 output, 4 input) and level. No result.
  virtual void PinDriverSet(uint32_t pin, uint32_t mode, uint32_t level) = 0;        // 10
  // Waits (the module passes 50000 after an OTP read); returns when the
  // devices may be read. The stand-in lets every chip finish its work.
  virtual void HostSlot11(uint32_t value) = 0;                                       // 11
  // Waits (5, 0 after an OTP access), as HostSlot11.
  virtual void HostSlot12(uint32_t value, uint32_t flag) = 0;                        // 12
  // A host word the module keeps (three times) for the host; not used as
  // an address by the module itself.
  virtual uintptr_t HostValue13Get() = 0;                                            // 13
  // Base address of the gang (all-socket) register block.
  virtual uintptr_t HostValue14Get() = 0;                                            // 14
  // Address of the compare-value port (16-bit).
  virtual uintptr_t HostValue15Get() = 0;                                            // 15
  // Address of the compare-mask register (16-bit).
  virtual uintptr_t HostValue16Get() = 0;                                            // 16
  // Information text by index, valid until the next call; 18 is the image
  // size in decimal.
  virtual const char* HostInfoTextGet(uint32_t index) = 0;                           // 17
  // Asked only with 8 (WordByteOrderGet below) and only tested for zero.
  virtual uint32_t HostBufferGet(uint32_t selector) = 0;                             // 18
  // Base address of the single-socket register block.
  virtual uintptr_t SingleSocketBaseGet() = 0;                                       // 19
  // Called with 16 once the driver has set its pins. No result.
  virtual void HostSlot20(uint32_t value) = 0;                                       // 20
  // Fails the DUTs of the mask (bit s: socket index s) for an operation
  // code, with an address (or 0) and a value; 0: no socket left, the
  // caller ends the operation.
  virtual int SocketFail(uint32_t op, uint32_t dutMask, uint32_t address, uint32_t value) = 0;  // 21
  virtual void Slot22Reserved() {}                                                   // 22
  virtual void Slot23Reserved() {}                                                   // 23
  // Non-zero when the block lies in the user's range of that kind (1
  // program, 0 erase), after the marks of BlockFlagSet.
  virtual int BlockInUserRange(uint32_t kind, uint32_t block) = 0;                   // 24
  // Per-block marks: kind 1 program, kind 0 erase; flag 1 do, 0 do not.
  // They take effect at the next BlockFlagsCommit.
  virtual void BlockFlagSet(uint32_t kind, uint32_t block, uint32_t flag) = 0;       // 25
  // Called with 0 by the driver's initialisation. No result.
  virtual void HostSlot26(uint32_t value) = 0;                                       // 26
  // A text-valued special feature: *text points at the caller's 257-byte
  // buffer; afterwards the caller copies from wherever *text points. The
  // result is not used.
  virtual int SFTextGet(const char* name, char** text) = 0;                          // 27
  // A block of host memory, or null when there is none.
  virtual void* HostMemAlloc(uint32_t bytes) = 0;                                    // 28
  // Gives back a block of HostMemAlloc.
  virtual void HostMemFree(void* p) = 0;                                             // 29
  // Non-zero when the feature is set (value stored); else *value is kept.
  virtual int SFValueGet(const char* name, uint32_t* value) = 0;                     // 30
  // A host query with an out word; the module does not rely on it.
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
  virtual void Slot36Reserved() {}                                                   // 36
  // The host's option record (or null); the first word is the operating
  // mode.
  virtual const uint32_t* HostOptionsGet() = 0;                                      // 37
  // Asked with a socket number; 1: the socket takes part in the job (a job
  // member, not failed and not switched off), so a caller may switch it off.
  virtual int HostSlot38(uint32_t socket) = 0;                                       // 38
  virtual void Slot39Reserved() {}                                                   // 39
  virtual void Slot40Reserved() {}                                                   // 40
  // Stores the address of a host workspace that holds image data.
  virtual void ImageInfoGet(void** out) = 0;                                         // 41
  // Makes `length` image bytes from `offset` available at *buffer; returns
  // the number of bytes made available (fewer than asked: a failure).
  virtual uint32_t ImageRead(uint32_t offset, void** buffer, uint32_t length) = 0;   // 42
  // Stores the address of a host work area the caller may use until it is
  // destroyed (never freed by the caller).
  virtual void WorkAreaGet(void** out) = 0;                                          // 43
  virtual void Slot44Reserved() {}                                                   // 44
  virtual void Slot45Reserved() {}                                                   // 45
  virtual void Slot46Reserved() {}                                                   // 46
  virtual void Slot47Reserved() {}                                                   // 47
  virtual void Slot48Reserved() {}                                                   // 48
  virtual void Slot49Reserved() {}                                                   // 49
  virtual void Slot50Reserved() {}                                                   // 50
  virtual void Slot51Reserved() {}                                                   // 51
  // Address of a programmer register by selector (0 to 3 the per-DUT data
  // registers, 4 the address lines, 7 the DUT data enable, 13 to 16 the
  // per-DUT read data; the driver's register list gives the rest).
  virtual uintptr_t FPGARegAddrGet(uint32_t selector) = 0;                           // 52
  virtual void Slot53Reserved() {}                                                   // 53
  virtual void Slot54Reserved() {}                                                   // 54
  virtual void Slot55Reserved() {}                                                   // 55
  virtual void Slot56Reserved() {}                                                   // 56
  virtual void Slot57Reserved() {}                                                   // 57
  virtual void Slot58Reserved() {}                                                   // 58
  // 0 as bad-block detection starts, 1 at its exits. No result.
  virtual void HostSlot59(uint32_t value) = 0;                                       // 59
  // 1 after power-up, 0 at power-down. No result.
  virtual void HostSlot60(uint32_t value) = 0;                                       // 60
  virtual void Slot61Reserved() {}                                                   // 61
  // Makes the marks set since the last commit take effect.
  virtual void BlockFlagsCommit() = 0;                                               // 62

  // The host's word byte order (slot 18 asked with 8): non-zero when 16-bit
  // words are in bus byte order (the engine then takes the upper byte of a
  // 16-bit bad-block mark); zero makes the schemes exchange the bytes of the
  // pages they build.
  uint32_t WordByteOrderGet() { return HostBufferGet(kWordByteOrderSelector); }
  static constexpr uint32_t kWordByteOrderSelector = 8;

 protected:
  FlashProgAPI() = default;
  ~FlashProgAPI() = default;
};
