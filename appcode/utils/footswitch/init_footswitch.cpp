#include "appcode/utils/footswitch/init_footswitch.h"

#include "appcode/utils/log.h"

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

std::unique_ptr<FootswitchBackend> init_footswitch()
{
    if (factory_slot())
        return factory_slot()();
    return std::make_unique<DummyFootswitch>();
}

void DummyFootswitch::start()
{
    debug_print("Dummy start footswitch called.");
    debug_print("Dummy connect called.");
}

void DummyFootswitch::disconnect()
{
    debug_print("no footswitch connected");
    connected = false;
    emit indicator_changed(false);
}
