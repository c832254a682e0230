/*
 * Holds one process-wide pointer to the installed bridge, null until set.
 */
#include "appcode/utils/android_bridge.h"

namespace {
AndroidBridge *installed_bridge = nullptr;
}

AndroidBridge *android_bridge()
{
    return installed_bridge;
}

void set_android_bridge(AndroidBridge *bridge)
{
    installed_bridge = bridge;
}
