/*
 * Keeps one replaceable maker in a function-local static and asks it before the device name is
 * looked at, so an installed maker decides for every device.
 */
#include "appcode/utils/footswitch/init_footswitch.h"

#include "appcode/utils/footswitch/android_footswitch.h"
#include "appcode/utils/footswitch/base.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"

namespace {
FootswitchFactory &factory_slot()
{
    static FootswitchFactory factory;
    return factory;
}
}  // namespace

void set_footswitch_factory(FootswitchFactory factory)
{
    factory_slot() = std::move(factory);
}

std::unique_ptr<FootswitchBackend> init_footswitch(const QString &device, bool debug)
{
    // An installed maker gets neither the device name nor the debug flag.
    if (factory_slot())
        return factory_slot()();
    if (device == QLatin1String("android"))
        return std::make_unique<footswitch_android::FootswitchMidiUSB>(debug);
    if (device == QLatin1String("ios"))
        return std::make_unique<FootswitchDummy>();
    return std::make_unique<footswitch_rtmidi::FootswitchMidiUSB>();
}
