#pragma once
// The entry to the click engines: which engine serves this platform and the user's preference.

#include "appcode/playing/click_engine.h"
#include "appcode/playing/visual_clicker.h"

#include <QString>

#include <memory>

// The preference "legacy_clicker_engine" wins on every platform; an unknown platform gets the fallback.
ClickEngineKind choose_click_engine(const QString &device, bool legacy_clicker_engine);

// The engine for the setup's device and preference, with its sound set. Never fails and never
// returns null: when the native engine cannot be had (library missing, engine not created), the
// fallback engine serves instead. With `open_output_later` the native engine is loaded only at its
// open_output(), and whoever calls that puts fallback_for() in its place if it answers false.
std::shared_ptr<ClickEngine> get_best_clicker(const ClickEngineSetup &setup);

// The fallback engine in place of a native one that cannot be had, with its notice.
std::shared_ptr<ClickEngine> fallback_for(const ClickEngine &native, const ClickEngineSetup &setup);
