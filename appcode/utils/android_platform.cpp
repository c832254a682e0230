/*
 * Defines the hooks empty; calling an unfilled std::function throws, so test it first.
 */
#include "appcode/utils/android_platform.h"

namespace android_platform {
std::function<void(std::function<void()>)> run_on_ui_thread;
std::function<void()> hide_system_bars;
std::function<bool()> active_network_connected;
}  // namespace android_platform
