#include "appcode/utils/links.h"

#include "appcode/utils/log.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl &)> &opener_slot()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}
}  // namespace

void set_link_opener(std::function<void(const QUrl &)> opener)
{
    opener_slot() = std::move(opener);
}

bool open_link(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.isRelative() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        debug_print("link not opened:", url);
        return false;
    }
    if (opener_slot())
        opener_slot()(address);
    else
        QDesktopServices::openUrl(address);
    return true;
}
