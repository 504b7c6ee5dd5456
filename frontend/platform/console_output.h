// Text written to a console as UTF-8, the program's own encoding, shows
// as written. POSIX terminals take the bytes as they are. A Windows
// console shows bytes in its output code page and draws control sequences
// (a progress line's) as characters unless asked not to: while the program
// runs the console takes UTF-8 and interprets the sequences, and when the
// program ends it gets back the code page and modes it had (the console
// is shared with the shell that started the program). Files and pipes get
// the bytes as they are on every system.
#pragma once

namespace platform {

void UseUtf8ConsoleOutput();

}  // namespace platform
