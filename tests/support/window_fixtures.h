#pragma once
// FIFF files for the tests of the window and the command line.
#include <string>

namespace quorvel::test {

// Two channels at 1000 Hz and one short data buffer: converts to one MAT-file.
void WriteSmallRecording(const std::string& path);

// A data buffer after a channel count of 0: loads, but its conversion throws.
void WriteUnconvertibleRecording(const std::string& path);

// A file without the FIFF identifier.
void WriteNotFiff(const std::string& path);

}  // namespace quorvel::test
