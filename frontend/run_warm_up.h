// The untimed work before a run's timed calls, so that the time measures
// the cipher and not a program that has only just started: the working
// buffer's pages are touched by the program, and the run's own library call
// is made on a scratch buffer until it runs at its steady speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher_calls.h"

namespace cipherbench {

// Calls of the warm-up and the bytes of each. Measured on a program that
// has just started, the third 64 KiB call already runs at the steady speed
// (the first at about a third of it, the second at four fifths); sixteen
// leave a margin and cost about a millisecond with AES-NI.
inline constexpr int kWarmUpCalls = 16;
inline constexpr std::size_t kWarmUpBytes = 65'536;

// Writes a zero to every page of [data, data + bytes), from this thread.
// A page that only the system has written so far (read() filled it) costs
// several microseconds at the program's first access to it on a virtual
// machine, which the system does not count as a page fault; the runners
// pay that here, before the clock starts, instead of in the first call.
void TouchPages(std::uint8_t* data, std::size_t bytes);

// Makes `call` kWarmUpCalls times with the codes and arguments of the run
// over a zeroed scratch buffer of its own: the same engine, mode and key,
// never the user's data. The chaining value (iv, mac) is a copy too, so
// the run's own is left as it was; the scratch is wiped afterwards.
void WarmUp(LibraryCall call, const LibraryCodes& codes, CallArgs args);

}  // namespace cipherbench
