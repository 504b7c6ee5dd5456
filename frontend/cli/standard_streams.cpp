#include "cli/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/cli_session.h"

namespace cipherbench::cli {

namespace {

int g_firstError = 0;  // of a write to standard output

void Remember(int error) {
    if (g_firstError == 0) g_firstError = error != 0 ? error : EIO;
}

}  // namespace

void WriteStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        Remember(errno);
        return;
    }
    errno = 0;
    if (std::fflush(stdout) != 0) Remember(errno);
}

int FinishStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Remember(errno);
    errno = 0;
    if (std::fclose(stdout) != 0) Remember(errno);
    if (g_firstError == 0) return status;
    std::cerr << "cipherbench-cli: the results could not be written to standard output: "
              << std::strerror(g_firstError) << std::endl;
    return status == kExitSuccess ? kExitRunFailed : status;
}

}  // namespace cipherbench::cli
