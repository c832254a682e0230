#pragma once
// Small services every part of the program reaches for.

#include "appcode/log/log.h"

#include <QColor>
#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

// The colour of a beat dot in `pallet` (the form of MainApp's color_pallet): `mode` true or "light"
// gives the lit colour, false or "dark" the dim one; any other text is used as the key. Throws
// std::out_of_range for a strength or key the palette lacks.
QColor get_flashing_dot_color(int strength, const QVariant &mode, const QVariantMap &pallet);

// Swaps the items at two positions of that very list and returns it. A position outside the list
// throws std::out_of_range before anything is changed.
template <typename T>
QList<T> &swap_list_elements(QList<T> &array, qsizetype pos1, qsizetype pos2)
{
    if (pos1 < 0 || pos2 < 0 || pos1 >= array.size() || pos2 >= array.size())
        throw std::out_of_range("list position out of range");
    T second = array.at(pos2);
    T first = array.at(pos1);
    array[pos1] = std::move(second);
    array[pos2] = std::move(first);
    return array;
}

// A value as the stored and printed texts show it: None, True/False, whole floats as "12.0",
// other floats in their shortest form.
QString value_text(const QVariant &value);

// The text cut to `length` characters followed by "...", when it is longer; 0 means 60, and a
// negative length drops that many characters from the end ("abcdef", -2 gives "abcd...").
// Characters are counted as code points, so a cut never splits one.
QString truncate_text(const QString &text, int length = 0);

// The icon-font glyph of a platform ("x" when it has none of its own).
QString get_platform_icon(const QString &device);

// A marker file: "get" answers whether it exists; "set" creates it (or renews its time) when `state`
// is true and removes it otherwise. File-system errors throw std::runtime_error.
std::optional<bool> keeper_handler(const QString &keeper_file, const QString &method,
                                   std::optional<bool> state = std::nullopt);

// Immersive full screen on Android; nothing elsewhere. Runs on the Android UI thread.
void android_hide_system_bars();

// The application's pages in the two stores; their addresses are kept in misc.cpp.
QUrl play_store_url();
QUrl appstore_url();
void open_play_store();
void open_appstore();
