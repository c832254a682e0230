/*
 * Keeps one live Android engine, set up again on each create(), on top of a library table that
 * outlives the engines.
 */
#include "appcode/utils/clickers/clicker_aaudio.h"

namespace {
NativeModule &native_module()
{
    // Static, so the single load attempt and its result serve later engines too.
    static NativeModule module("zeltoclicker_aaudio", "zeltoclicker_aaudio_api", "============ no zeltoclicker_aaudio module ============");
    return module;
}
}  // namespace

std::shared_ptr<ZeltoClickerAAUDIO> ZeltoClickerAAUDIO::create(const QString &module_folder)
{
    std::shared_ptr<ZeltoClickerAAUDIO> engine = live_or_new<ZeltoClickerAAUDIO>();
    // Must precede initialize(): clicker_class() reads the folder when it asks for the table.
    engine->module_folder_ = module_folder;
    engine->initialize();
    return engine;
}

const ZeltoclickerPaApi *ZeltoClickerAAUDIO::clicker_class()
{
    return native_module().api(module_folder_);
}
