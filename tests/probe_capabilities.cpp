// Prints the capability word as the probe reads it from the processor, in
// the form of proc_status: 0x followed by eight hexadecimal digits.
#include <cstdio>

#include "cpu_features.h"

int main() {
    std::printf("0x%08x\n", static_cast<unsigned>(blockforge::probeCapabilities()));
    return 0;
}
