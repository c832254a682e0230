/*
 * Independent helpers that share no state: colour lookup in a palette, text shortening, platform
 * glyphs, a marker file, store links and the printing of a variant. A missing palette entry or a
 * refused file operation leaves as an exception, while an unknown device name or marker method
 * gives an ordinary fallback value. The store openers build their address from the constants here,
 * print a line and hand the address to open_link().
 */
#include "appcode/utils/misc.h"

#include "appcode/const.h"
#include "appcode/utils/android_bridge.h"
#include "appcode/utils/links.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>

QColor get_flashing_dot_color(int strength, const QVariant &mode, const QVariantMap &pallet)
{
    QString key;
    // The type decides, not the meaning: the text "false" is no Bool and is looked up as the key
    // "false".
    if (mode.typeId() == QMetaType::Bool)
        key = mode.toBool() ? QStringLiteral("light") : QStringLiteral("dark");
    else
        key = mode.toString();
    // A palette without "dots" gives an empty map here and so ends in the same exception as an
    // unknown strength. The levels have text keys: strength 2 is looked up as "2".
    const QVariantMap dots = pallet.value(QStringLiteral("dots")).toMap();
    const auto level = dots.constFind(QString::number(strength));
    if (level == dots.constEnd())
        throw std::out_of_range("no dot colour for strength " + std::to_string(strength));
    const QVariantMap colours = level->toMap();
    const auto colour = colours.constFind(key);
    if (colour == colours.constEnd())
        throw std::out_of_range("no dot colour named " + key.toStdString());
    return colour->value<QColor>();
}

QString truncate_text(const QString &text, int length)
{
    const qsizetype limit = length == 0 ? 60 : length;
    const QList<uint> points = text.toUcs4();
    // With a negative limit this test never holds, so even an empty text gets its dots: "" with -2
    // keeps max(0, 0 - 2) = 0 characters and gives "...".
    if (points.size() <= limit)
        return text;
    // A negative limit counts from the end, as slicing text[:length] does; fromUcs4 must never get a
    // negative size, which it reads as "up to a terminator" the list does not have.
    const qsizetype kept = limit >= 0 ? limit : std::max<qsizetype>(0, points.size() + limit);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), kept) + QStringLiteral("...");
}

QString get_platform_icon(const QString &device)
{
    static const std::pair<const char *, char16_t> platform_icons[] = {
        {"linux", u'\uf17c'}, {"android", u'\uf17b'}, {"ios", u'\uf179'}, {"windows", u'\uf17a'}, {"raspberry", u'\u0f01'},
    };
    for (const auto &[name, glyph] : platform_icons)
        if (device == QLatin1String(name))
            return QString(QChar(glyph));
    return QStringLiteral("x");
}

std::optional<bool> keeper_handler(const QString &keeper_file, const QString &method, std::optional<bool> state)
{
    if (method == QLatin1String("get"))
        return QFileInfo::exists(keeper_file);
    if (method != QLatin1String("set"))
        return std::nullopt;
    QFile file(keeper_file);
    // A missing state counts as false, so "set" without one removes the marker.
    if (state.value_or(false)) {
        // Opening creates a missing file, and setFileTime() needs the file open.
        if (!file.open(QIODevice::Append))
            throw std::runtime_error("cannot create " + keeper_file.toStdString() + ": " + file.errorString().toStdString());
        // Append mode leaves the content alone; only the time is renewed.
        if (!file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
            throw std::runtime_error("cannot touch " + keeper_file.toStdString() + ": " + file.errorString().toStdString());
    } else if (QFileInfo::exists(keeper_file) || QFileInfo(keeper_file).isSymLink()) {
        // A link whose target is gone does not count as existing, hence the separate link test
        // above. With no marker at all there is nothing to remove, and that is no error.
        if (!file.remove())
            throw std::runtime_error("cannot remove " + keeper_file.toStdString() + ": " + file.errorString().toStdString());
    }
    return std::nullopt;
}

void android_hide_system_bars()
{
    if (AndroidBridge *bridge = android_bridge())
        bridge->hide_system_bars();
}

namespace {
// Where the application lives in the two stores.
const QString play_store_host = QStringLiteral("https://play.google.com");
const QString play_store_package_id = QStringLiteral("example.zeltamar");
const QString appstore_host = QStringLiteral("https://apps.apple.com");
const QString appstore_numeric_id = QStringLiteral("0000000000");
}  // namespace

QUrl play_store_url()
{
    QUrl url(play_store_host + QStringLiteral("/store/apps/details"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), play_store_package_id);
    url.setQuery(query);
    return url;
}

QUrl appstore_url()
{
    return QUrl(appstore_host + QStringLiteral("/app/id") + appstore_numeric_id);
}

void open_play_store()
{
    print_line(QStringLiteral("open ANDROID store"));
    open_link(play_store_url());  // the browser's answer is not examined
}

void open_appstore()
{
    print_line(QStringLiteral("open IOS store"));
    open_link(appstore_url());
}

QString value_text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // The finite test and the bound keep the cast within qint64. 12.0 gives "12" and ".0"; 0.5
        // fails the floor test, and 1e16 fails the bound, so both print in the shortest form.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e16)
            return QString::number(qint64(number)) + QStringLiteral(".0");
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}
