// Wiping of key material that must not outlive a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isa_namespace.h"

namespace blockforge {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Zeroes n bytes so that the optimiser cannot drop the stores as dead even
// when the buffer is about to go out of scope. With GCC and Clang a plain
// memset, followed by an empty asm that takes the pointer and clobbers
// memory: the compiler must assume the asm reads the zeros, and the memset
// runs at vector width (a byte loop through a volatile pointer costs a
// store per byte, more than a short call's cipher work). Elsewhere the
// volatile byte loop.
inline void secureWipe(void* p, std::size_t n) {
#if defined(__GNUC__)
    std::memset(p, 0, n);
    __asm__ volatile("" : : "r"(p) : "memory");
#else
    volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = 0;
#endif
}

// A key schedule on the stack of one call, wiped when the call returns.
template <std::size_t Size>
struct StackSchedule {
    alignas(16) std::uint8_t bytes[Size];

    StackSchedule() = default;
    StackSchedule(const StackSchedule&) = delete;
    StackSchedule& operator=(const StackSchedule&) = delete;
    ~StackSchedule() { secureWipe(bytes, Size); }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
