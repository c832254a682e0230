#pragma once
// The Android services the shell calls. On other platforms nothing fills them; tests install
// recorders to drive the Android branches.

#include <functional>

namespace android_platform {

// Runs a function on the Android UI thread (not the Qt GUI thread).
extern std::function<void(std::function<void()>)> run_on_ui_thread;
// Hides the status and navigation bars.
extern std::function<void()> hide_system_bars;
// True when the active network is connected.
extern std::function<bool()> active_network_connected;

}  // namespace android_platform
