#include "platform/console_output.h"

namespace platform {

void UseUtf8ConsoleOutput() {}

}  // namespace platform
