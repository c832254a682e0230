#pragma once
// Whether requests to the web service may be sent.

#include <QString>

// Asks the platform only on Android; every other device name counts as online.
bool is_network_enabled(const QString &device);
// Android only: false without an active network or while it is not yet connected.
bool is_network_enabled_android();
