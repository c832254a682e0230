/*
 * Decides by the device name whether connectivity is queried at all: "android" leads to the
 * platform hook, and a hook that is not set is thrown as an error.
 */
#include "appcode/utils/network/network.h"

#include "appcode/utils/android_platform.h"

#include <stdexcept>

bool is_network_enabled(const QString &device)
{
    if (device == QLatin1String("android"))
        return is_network_enabled_android();
    return true;
}

bool is_network_enabled_android()
{
    // A refused query reaches the web-service client as an error.
    if (!android_platform::active_network_connected)
        throw std::runtime_error("the Android connectivity service is not available");
    return android_platform::active_network_connected();
}
