#pragma once
// What the device tells about itself: its user's interface language, screen density and name.
// The Android variants ask the installed AndroidBridge; off Android none is installed.

#include <QString>

// "EN", "PL" or "DE": the device's language when supported, else "EN" (with a notice on stdout).
QString get_device_language();
// Android: the default locale's language code as the platform gives it.
QString get_device_language_android();
// Desktop: the language part of the process locale ("de_DE.UTF-8" gives "de"), or "en".
QString get_device_language_pc();

// The display's density factor on Android, exactly 1 elsewhere.
double get_screen_density();
double get_screen_density_android();

// "android" or "ios" on those platforms; elsewhere the platform name, a blank and the host name.
QString get_device_name();
// The platform name the toolkit was built for: "android", "ios", "macos", "windows" or "linux".
QString platform_name();
