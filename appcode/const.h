#pragma once
// The fixed vocabulary shared by the whole program. Everything here is read-only; the operations
// build a fresh container on every call, so a caller may change what it gets. The part that needs
// only Qt Core (choices, metronome limits) is in const_core.h, which the store reads.

#include "appcode/const_core.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Const {

// ---- screen transitions -------------------------------------------------------------------------

// Durations of the screen switches, in milliseconds; the navigator's fades use them.
struct ScreenTransitions
{
    static constexpr int NONE = 0;       // instant switch
    static constexpr int DEFAULT = 100;  // after a secondary screen has closed
    static constexpr int ENTER = 100;    // opening a secondary screen
    static constexpr int CLOSE = 100;    // closing a secondary screen
};

// ---- outside links ------------------------------------------------------------------------------

// Link key and absolute address, in their fixed order. The addresses are this build's configuration.
const std::vector<std::pair<QString, QString>> &URLS();
// The address of one key; empty for an unknown key.
QString url(const QString &key);

// ---- form fields --------------------------------------------------------------------------------

namespace FieldType {
inline constexpr const char STRING[] = "string";
inline constexpr const char TEXT[] = "text";
inline constexpr const char SELECT[] = "select";
inline constexpr const char CHECKBOX[] = "checkbox";
inline constexpr const char NUMBER[] = "number";
}  // namespace FieldType

// ---- MIDI and footswitch ------------------------------------------------------------------------

// Names of the MIDI notes 0..127, sharps only: "C-1" ... "G9"; note 60 is "C4".
const QStringList &MIDI_NOTES();

// Footswitch function id and the colour that marks it in the mapping grid, in table order.
const std::vector<std::pair<QString, QColor>> &COLOR_TO_FUNCTION_MAPPING();

// ---- preferences --------------------------------------------------------------------------------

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

// ---- click sounds -------------------------------------------------------------------------------

// Click strength (1 normal, 2 accent, 3 strong) and its sound's path pattern relative to the working
// directory; "{}" takes the sound set's folder name. Strength 0 is silent and has no sound.
const std::vector<std::pair<int, QString>> &SOUND_TABLE();

}  // namespace Const
