// Operating-system calls the module makes.
//
// On the target these are the real-time kernel's own; here the stand-in in
// sim/ose implements them. A process is a thread with a signal queue; a
// signal is a buffer whose first 32-bit word is its signal number. The
// module defines `union SIGNAL` itself: the kernel never looks past the
// signal number.
#pragma once

#include <cstdint>

typedef uint32_t SIGSELECT;
typedef uint32_t OSBUFSIZE;
typedef uint32_t PROCESS;
typedef uint32_t OSTIME;
typedef uint8_t OSPRIORITY;

union SIGNAL;

extern "C" {

// Returns a new signal buffer of `size` bytes (at least 4) whose first word
// is `signo`. The caller owns it until it sends or frees it.
union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);

// Queues the signal at process `to` and clears the caller's pointer; the
// sender is recorded for `sender`.
void send(union SIGNAL** sig, PROCESS to);

// Blocks until a signal that the selection list accepts is queued for the
// calling process, and returns the first such signal. `sigsel[0]` is the
// number of entries that follow; 0 accepts any signal.
union SIGNAL* receive(const SIGSELECT* sigsel);

// The size the signal was allocated with.
OSBUFSIZE sigsize(union SIGNAL** sig);

// The process that sent the signal.
PROCESS sender(union SIGNAL** sig);

// Frees a signal buffer and clears the caller's pointer.
void free_buf(union SIGNAL** sig);

// The calling process.
PROCESS current_process(void);

// Stops a process; stopping the calling process does not return.
void stop(PROCESS pid);

// Suspends the calling process for `ticks` system ticks.
void delay(OSTIME ticks);

// Debug output of the kernel: formatted text, or a buffer of known length.
int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text, int length);

}  // extern "C"
