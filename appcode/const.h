#pragma once
// The fixed vocabulary shared by the whole program.

#include <QString>
#include <utility>
#include <vector>

namespace Const {

// Preference name and built-in default, in their fixed order.
inline const std::vector<std::pair<QString, bool>> &DEFAULT_PREFERENCES_VALUE()
{
    static const std::vector<std::pair<QString, bool>> table{
        {QStringLiteral("precise_tap_tempo"), false},
        {QStringLiteral("show_labels_on_icons"), true},
        {QStringLiteral("force_double_tap_in_normal_mode"), false},
        {QStringLiteral("show_dynamic_playlists"), true},
        {QStringLiteral("enable_tempo_dial"), true},
        {QStringLiteral("connect_footswitch_on_start"), false},
        {QStringLiteral("android_keep_clicking"), false},
        {QStringLiteral("use_simplified_division_symbols"), false},
        {QStringLiteral("enable_bt_footswitch_scan"), false},
        {QStringLiteral("get_only_supported_footswitch"), false},
        {QStringLiteral("legacy_clicker_engine"), false},
    };
    return table;
}

}  // namespace Const
