/*
 * Both open_link forms meet in hand_over, which checks the address before the installed opener or
 * the desktop service gets it.
 */
#include "appcode/utils/links.h"

#include "appcode/log/log.h"

#include <QDesktopServices>

#include <utility>

namespace {
std::function<void(const QUrl &)> &opener_slot()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

bool is_web_address(const QUrl &url)
{
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    // An address such as "https:page" has the right scheme but no host, so it is refused.
    return url.isValid() && !url.isRelative() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool hand_over(const QUrl &url, const QString &as_given)
{
    if (!is_web_address(url)) {
        debug_print(QStringLiteral("link ignored, not a web address:"), as_given);
        return false;
    }
    if (opener_slot())
        opener_slot()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}
}  // namespace

bool open_link(const QString &url)
{
    // Strict parsing makes malformed text an invalid URL instead of repairing it, so it is
    // dropped.
    return hand_over(QUrl(url, QUrl::StrictMode), url);
}

bool open_link(const QUrl &url)
{
    return hand_over(url, url.toString());
}

void set_link_opener(std::function<void(const QUrl &)> opener)
{
    opener_slot() = std::move(opener);
}
