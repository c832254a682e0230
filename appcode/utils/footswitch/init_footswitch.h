#pragma once
// Makes the footswitch back-end for the running platform, new and unconnected.

#include "appcode/utils/footswitch/footswitch_backend.h"

#include <functional>
#include <memory>

std::unique_ptr<FootswitchBackend> init_footswitch();

// Replaces the maker of back-ends (the platform back-ends plug in here; tests use a fake).
// An empty function restores the built-in choice.
using FootswitchFactory = std::function<std::unique_ptr<FootswitchBackend>()>;
void set_footswitch_factory(FootswitchFactory factory);

// A back-end that connects to nothing, for platforms without MIDI input.
class DummyFootswitch : public FootswitchBackend
{
    Q_OBJECT
public:
    using FootswitchBackend::FootswitchBackend;
    void start() override;
    void disconnect() override;
};
