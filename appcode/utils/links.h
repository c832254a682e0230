#pragma once
// The one way out of the program to a web page: only an absolute http or https address with a
// host reaches the system browser. Anything else (file:, javascript:, other schemes, relative or
// host-less addresses) is dropped with a debug line, so a bad address in a layout or in data
// from the web service can never start another program.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// True when the address was handed to the browser; whether a browser opened is not examined.
bool open_link(const QString &url);
bool open_link(const QUrl &url);
// Tests install a recording opener; an empty function restores QDesktopServices::openUrl.
void set_link_opener(std::function<void(const QUrl &)> opener);

// The same helper for the layouts: Links.open_link(url).
class Links : public QObject
{
    Q_OBJECT
public:
    explicit Links(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool open_link(const QString &url) const { return ::open_link(url); }
};
