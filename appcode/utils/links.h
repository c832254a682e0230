#pragma once
// The one way out of the program to a web page: only an absolute http or https address with a
// host reaches the system browser.

#include <QString>
#include <QUrl>

#include <functional>

// Opens `url` in the system browser and returns true; anything else (file:, javascript:, a custom
// scheme, a relative path) is refused with a debug line and returns false.
bool open_link(const QString &url);

// Replaces what opens an accepted address (the system browser); an empty function restores it.
void set_link_opener(std::function<void(const QUrl &)> opener);
