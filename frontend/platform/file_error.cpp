#include "platform/file_error.h"

#include <utility>

#include "platform/file_io.h"
#include "platform/injected_faults.h"

namespace platform {

namespace {

thread_local std::string t_lastError;

}  // namespace

void ClearFileError() { t_lastError.clear(); }

void FailWith(std::string cause) { t_lastError = std::move(cause); }

std::string LastErrorText() { return t_lastError; }

InjectedFaults& Faults() {
    static InjectedFaults faults;
    return faults;
}

}  // namespace platform
