#pragma once
// The last word on ending the process: once a terminating signal has come, the orderly close has
// until `grace` after it; a process still there then (its GUI thread held in a call that does not
// return) ends at once, after what the log can write without waiting. SQLite keeps the library
// whole on disk whatever step the process ends in.

#include <chrono>

namespace exit_watchdog {

inline constexpr std::chrono::milliseconds grace{1600};
inline constexpr std::chrono::milliseconds last_flush{200};

// Starts the watchdog's thread, which sleeps until arm(). Call before the signal handlers that arm
// it are installed; later calls do nothing.
void prepare();
// Async-signal-safe: from the handler of `signal_number`. The process ends `grace` from now, with
// status 128 + `signal_number`, unless it has ended by then. Further calls change nothing.
void arm(int signal_number);

}  // namespace exit_watchdog
