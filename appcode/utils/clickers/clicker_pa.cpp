/*
 * Hands out the desktop engine, reusing the live one, and connects it to its native library's
 * table.
 */
#include "appcode/utils/clickers/clicker_pa.h"

namespace {
NativeModule &native_module()
{
    // One module for the run, so a new engine does not load the library again.
    static NativeModule module("zeltoclicker_pa", "zeltoclicker_pa_api", "============ no zeltoclicker_pa module ============");
    return module;
}
}  // namespace

std::shared_ptr<ZeltoClickerPA> ZeltoClickerPA::create(const QString &module_folder)
{
    std::shared_ptr<ZeltoClickerPA> engine = live_or_new<ZeltoClickerPA>();
    // Goes first, because the table lookup during set-up depends on this folder.
    engine->module_folder_ = module_folder;
    engine->initialize();
    return engine;
}

const ZeltoclickerPaApi *ZeltoClickerPA::clicker_class()
{
    return native_module().api(module_folder_);
}
