#pragma once
// What the program asks of the Android platform. The Android build installs its implementation at
// start; elsewhere none is installed and the Android code paths never run.

#include <QString>

class AndroidBridge
{
public:
    virtual ~AndroidBridge() = default;

    // Immersive full screen: status and navigation bars hidden, back for a moment on an edge swipe.
    // Must run on the Android UI thread; platform errors reach the caller.
    virtual void hide_system_bars() = 0;
    // Language code of the default locale, as the platform gives it ("de", "en", ...).
    virtual QString default_locale_language() = 0;
    // Logical density factor of the default display.
    virtual double display_density() = 0;
};

// The installed bridge, or null off Android.
AndroidBridge *android_bridge();
// Installs (or, with null, removes) the bridge; the caller keeps ownership.
void set_android_bridge(AndroidBridge *bridge);
