#include "appcode/utils/footswitch/init_footswitch.h"

#include "appcode/utils/misc.h"
#include "main_app.h"

namespace {
FootswitchFactory &factory_slot()
{
    static FootswitchFactory factory;
    return factory;
}

void set_indicator_connected(const QVariant &state)
{
    MainApp *app = MainApp::instance();
    if (QObject *button = app ? app->footswitch_button() : nullptr)
        button->setProperty("connected", state);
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
    set_indicator_connected(false);
}
