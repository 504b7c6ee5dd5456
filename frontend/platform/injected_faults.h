// Faults that tests switch on to reach the error paths of the file layer
// that a healthy system seldom takes. All are off unless a test sets them;
// the programs never do.
#pragma once

#include <functional>

namespace platform {

struct InjectedFaults {
    // Reads that still succeed before every further read fails with EIO;
    // negative: reads never fail.
    int readsBeforeFailure = -1;
    // The error every open-file-description lock request fails with
    // (ENOLCK or EINVAL: a file system without such locks); 0: none.
    int lockError = 0;
    // Called before each read of a file, with its descriptor: a test
    // changes the file there as another program might during a run.
    std::function<void(int fd)> beforeRead;
};

InjectedFaults& Faults();

}  // namespace platform
