#pragma once
// What command-line tools ask of the standard streams beyond writing to them:
// whether standard output is a terminal (for colours), and standard input
// read to its end.

#include <optional>
#include <string>

namespace vemo::platform {

// Whether standard output is a terminal.
bool StandardOutputIsTerminal();

// Reads standard input to its end, in blocks of 1024 bytes, into `bytes`
// (replacing what it held). False when the process has no standard input or
// a read fails; `bytes` then holds what was read before.
bool ReadStandardInput(std::string& bytes);

// Test seam: makes StandardOutputIsTerminal answer `terminal`; none goes back
// to asking the system.
void SetStandardOutputIsTerminalForTests(std::optional<bool> terminal);

}  // namespace vemo::platform
