#include "run_warm_up.h"

#include <array>
#include <cstring>
#include <vector>

#include "wipe.h"

namespace cipherbench {

namespace {

// The smallest page size of the systems the program runs on; a smaller
// stride than the real page only touches some pages twice.
constexpr std::size_t kPageBytes = 4096;

}  // namespace

void TouchPages(std::uint8_t* data, std::size_t bytes) {
    if (bytes == 0) return;
    // Volatile, so that the stores are made although read() overwrites them.
    volatile std::uint8_t* const page = data;
    for (std::size_t offset = 0; offset < bytes; offset += kPageBytes) page[offset] = 0;
    page[bytes - 1] = 0;
}

void WarmUp(LibraryCall call, const LibraryCodes& codes, CallArgs args) {
    std::array<std::uint8_t, 16> chain{};
    if (args.iv != nullptr) std::memcpy(chain.data(), args.iv, chain.size());
    std::vector<std::uint8_t> scratch(kWarmUpBytes);
    args.iv = chain.data();
    args.mac = chain.data();
    args.data = scratch.data();
    args.length = static_cast<std::uint32_t>(scratch.size());
    args.counter = 0;
    for (int i = 0; i < kWarmUpCalls; ++i) call(codes, args);
    // The scratch now holds output of the user's key.
    blockforge::secureWipe(scratch.data(), scratch.size());
    blockforge::secureWipe(chain.data(), chain.size());
}

}  // namespace cipherbench
