#pragma once
#include <cstdio>

namespace zeltoclicker {

// Standard error is pointed at /dev/null and back by descriptor, so the original stream (a
// terminal, a log file, or none at all) is restored exactly. Controlling thread only.
std::FILE *mute_stderr();
std::FILE *unmute_stderr();

}  // namespace zeltoclicker
