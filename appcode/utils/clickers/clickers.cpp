#include "appcode/utils/clickers/clickers.h"

#include "appcode/utils/clickers/clicker_aaudio.h"
#include "appcode/utils/clickers/clicker_ios.h"
#include "appcode/utils/clickers/clicker_pa.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/misc.h"
#include "main_app.h"

#include <exception>

ClickEngineKind choose_click_engine(const QString &device, bool legacy_clicker_engine)
{
    if (legacy_clicker_engine)
        return ClickEngineKind::Legacy;
    if (device == QLatin1String("raspberry"))
        return ClickEngineKind::PortAudio;
    if (device == QLatin1String("android"))
        return ClickEngineKind::AAudio;
    if (device == QLatin1String("ios"))
        return ClickEngineKind::Ios;
    if (device == QLatin1String("linux") || device == QLatin1String("macos") || device == QLatin1String("windows"))
        return ClickEngineKind::PortAudio;
    return ClickEngineKind::Legacy;
}

namespace {
template <typename T>
std::shared_ptr<ClickEngine> native_or_fallback(const QString &module_folder)
{
    try {
        std::shared_ptr<T> engine = T::create(module_folder);
        if (engine->has_backend())
            return engine;
        // A metronome that stays silent is worse than a coarser one.
        print_line(engine->name() + QStringLiteral(" unavailable, using ") + QString::fromLatin1(LegacyClicker::display_name));
    } catch (const std::exception &e) {
        print_line(QStringLiteral("cannot create click engine: ") + QString::fromUtf8(e.what()));
    }
    return LegacyClicker::create();
}
}  // namespace

std::shared_ptr<ClickEngine> get_best_clicker(const QString &module_folder)
{
    const MainApp *app = MainApp::instance();
    const QString device = app ? app->device() : QString();
    switch (choose_click_engine(device, get_preference(QStringLiteral("legacy_clicker_engine")).toBool())) {
    case ClickEngineKind::PortAudio:
        return native_or_fallback<ZeltoClickerPA>(module_folder);
    case ClickEngineKind::AAudio:
        return native_or_fallback<ZeltoClickerAAUDIO>(module_folder);
    case ClickEngineKind::Ios:
        return native_or_fallback<ZeltoClickerIos>(module_folder);
    case ClickEngineKind::Legacy:
        break;
    }
    return LegacyClicker::create();
}
