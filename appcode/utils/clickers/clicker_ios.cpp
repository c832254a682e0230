/*
 * Hands out the live iOS engine, or a new one, and sets it up with the table of its native
 * library.
 */
#include "appcode/utils/clickers/clicker_ios.h"

namespace {
NativeModule &native_module()
{
    // Built at the first call and kept, so a failed load is not tried again.
    static NativeModule module("zeltoclicker_apple", "zeltoclicker_apple_api", "=========== no zeltoclicker_apple module ===========");
    return module;
}
}  // namespace

std::shared_ptr<ZeltoClickerIos> ZeltoClickerIos::create(const QString &module_folder)
{
    std::shared_ptr<ZeltoClickerIos> engine = live_or_new<ZeltoClickerIos>();
    // Stored before set-up, since clicker_class() passes it on to the module.
    engine->module_folder_ = module_folder;
    engine->initialize();
    return engine;
}

const ZeltoclickerPaApi *ZeltoClickerIos::clicker_class()
{
    return native_module().api(module_folder_);
}
