/*
 * Picks a click engine kind from the device name and the preference, then creates it. A native
 * engine is tried first; if it has no backend and none is pending, or its creation throws, the
 * fallback engine is returned instead.
 */
#include "appcode/utils/clickers/clickers.h"

#include "appcode/log/log.h"
#include "appcode/utils/clickers/base.h"
#include "appcode/utils/clickers/legacy_clicker.h"

#include <exception>

// Names must match exactly, case included: "android" gives AAudio, while "Android" falls through
// to Legacy.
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

std::shared_ptr<ClickEngine> fallback_for(const ClickEngine &native, const ClickEngineSetup &setup)
{
    // A metronome that stays silent is worse than a coarser one.
    print_line(native.name() + QStringLiteral(" unavailable, using ") + QString::fromLatin1(LegacyClicker::display_name));
    // A live fallback engine is set up again here, which ends a click it is still running.
    return LegacyClicker::create(setup);
}

std::shared_ptr<ClickEngine> get_best_clicker(const ClickEngineSetup &setup)
{
    const ClickEngineKind kind = choose_click_engine(setup.device, setup.legacy_clicker_engine);
    if (kind != ClickEngineKind::Legacy) {
        try {
            std::shared_ptr<ZeltoClicker> engine = ZeltoClicker::create(kind, setup);
            // A pending engine counts as usable although nothing is loaded yet; its failure shows
            // only at open_output().
            if (engine->has_backend() || engine->backend_pending())
                return engine;
            return fallback_for(*engine, setup);
        } catch (const std::exception &e) {
            // Control goes on to the fallback below. An exception from fallback_for() lands here
            // too, so the fallback is then tried once more.
            print_line(QStringLiteral("cannot create click engine: ") + QString::fromUtf8(e.what()));
        }
    }
    return LegacyClicker::create(setup);
}
