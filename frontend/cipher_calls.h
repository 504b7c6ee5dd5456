// The library calls of a run, one table per algorithm, so that one runner
// serves both ciphers and every mode. Each entry adapts one export to a
// common argument record; the entries are indexed by Mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "blockforge.h"
#include "run_settings.h"

namespace cipherbench {

// The codes every call of a run passes (the selector only to AES calls).
struct LibraryCodes {
    std::uint32_t selector = 0;
    std::uint32_t keySize = 0;
};

// Arguments of one call; `data` is both input and output.
struct CallArgs {
    const std::uint8_t* key = nullptr;       // raw-key calls
    const std::uint8_t* schedule = nullptr;  // calls that take an expanded key
    const std::uint8_t* iv = nullptr;        // CBC, CBC-MAC
    const std::uint8_t* ivec = nullptr;      // CTR
    const std::uint8_t* nonce = nullptr;     // CTR
    std::uint8_t* data = nullptr;
    std::uint8_t* mac = nullptr;  // CBC-MAC
    std::uint32_t length = 0;
    std::uint32_t counter = 0;  // CTR: blocks before the data
};

using LibraryCall = std::int32_t (*)(const LibraryCodes& codes, const CallArgs& args);

inline constexpr std::size_t kModeCount = 6;
// Room for the largest key schedule of either cipher.
inline constexpr std::size_t kMaxScheduleBytes = AES_SCHEDULE_BYTES_MAX > CAM_SCHEDULE_BYTES_MAX
                                                     ? AES_SCHEDULE_BYTES_MAX
                                                     : CAM_SCHEDULE_BYTES_MAX;

struct AlgorithmCalls {
    bool takesSelector;
    std::uint32_t (*keySizeCode)(std::int32_t keySize);
    std::int32_t (*expandKey)(const LibraryCodes& codes, const std::uint8_t* key,
                              std::uint8_t* schedule);
    // One call over a whole file with the raw key; none for CBC-MAC.
    std::array<LibraryCall, kModeCount> oneShot;
    // One call per chunk: with the expanded key, for CBC-MAC with the raw
    // key (iv and mac both the chaining value).
    std::array<LibraryCall, kModeCount> perChunk;
};

extern const AlgorithmCalls kAesCalls;
extern const AlgorithmCalls kCamelliaCalls;

}  // namespace cipherbench
