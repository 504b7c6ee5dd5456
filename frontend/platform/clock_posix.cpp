#include <time.h>

#include "platform/clock.h"

namespace platform {

std::uint64_t TimeStamp100ns() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 10'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 100u;
}

}  // namespace platform
