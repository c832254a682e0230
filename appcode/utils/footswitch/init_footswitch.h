#pragma once
// Makes the footswitch back-end for the running platform, new and unconnected.

#include "appcode/utils/footswitch/footswitch_backend.h"

#include <functional>
#include <memory>

// "android": the back-end over the Android MIDI bridge; "ios": the one that connects to nothing;
// any other device name: the desktop back-end on RtMidi. The debug flag goes to the bridge.
std::unique_ptr<FootswitchBackend> init_footswitch(const QString &device, bool debug = false);

// Replaces the maker of back-ends (tests use a fake). An empty function restores the built-in choice.
using FootswitchFactory = std::function<std::unique_ptr<FootswitchBackend>()>;
void set_footswitch_factory(FootswitchFactory factory);
