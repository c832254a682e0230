#pragma once
// The fixed vocabulary shared by the whole program. Everything here is read-only; the operations
// build a fresh container on every call, so a caller may change what it gets.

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

// ---- choice enumerations ------------------------------------------------------------------------

struct ChoiceMember {
    const char *name;   // upper-case identifier; what the store keeps for a language
    const char *value;  // the member's text
};

// Operations shared by the enumerations; Enum provides `members`, in declaration order.
template <typename Enum>
struct ChoiceBase {
    // (value, name) pairs in declaration order: the rows of the choice popups.
    static QList<QPair<QString, QString>> choices()
    {
        QList<QPair<QString, QString>> out;
        for (const ChoiceMember &m : Enum::members)
            out.append({QString::fromLatin1(m.value), QString::fromLatin1(m.name)});
        return out;
    }
    // Exact, case-sensitive test against the member names: how a stored code is validated.
    static bool has_name(const QString &name)
    {
        for (const ChoiceMember &m : Enum::members)
            if (name == QLatin1String(m.name))
                return true;
        return false;
    }
    static bool has_value(const QString &value)
    {
        for (const ChoiceMember &m : Enum::members)
            if (value == QLatin1String(m.value))
                return true;
        return false;
    }
    static std::optional<QString> value_of(const QString &name)
    {
        for (const ChoiceMember &m : Enum::members)
            if (name == QLatin1String(m.name))
                return QString::fromLatin1(m.value);
        return std::nullopt;
    }
};

struct ChoicesLanguageEnum : ChoiceBase<ChoicesLanguageEnum> {
    static constexpr ChoiceMember EN{"EN", "English"};
    static constexpr ChoiceMember PL{"PL", "Polski"};
    static constexpr ChoiceMember DE{"DE", "Deutsch"};
    static constexpr std::array members{EN, PL, DE};
};

// The value is the folder name of a click-sound set under res/snd/.
struct ChoicesSampleNameEnum : ChoiceBase<ChoicesSampleNameEnum> {
    static constexpr ChoiceMember DEFAULT{"DEFAULT", "default"};
    static constexpr ChoiceMember COWBELL{"COWBELL", "cowbell"};
    static constexpr ChoiceMember WOOD{"WOOD", "wood"};
    static constexpr std::array members{DEFAULT, COWBELL, WOOD};
};

struct ChoicesFootswitchConnectionEnum : ChoiceBase<ChoicesFootswitchConnectionEnum> {
    static constexpr ChoiceMember NONE{"NONE", "None"};
    static constexpr ChoiceMember BLUETOOTH{"BLUETOOTH", "BT"};
    static constexpr ChoiceMember USB{"USB", "USB"};
    static constexpr std::array members{NONE, BLUETOOTH, USB};
};

// ---- screen transitions -------------------------------------------------------------------------

// Durations of the screen switches, in milliseconds; the navigator's fades use them.
struct ScreenTransitions {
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

// ---- metronome ----------------------------------------------------------------------------------

struct MetronomeConst {
    static constexpr int DEFAULT_TEMPO = 120;
    static constexpr int MINIMUM_TEMPO = 30;   // limits are inclusive
    static constexpr int MAXIMUM_TEMPO = 300;
    static constexpr int DEFAULT_COUNT = 4;
    static constexpr int MINIMUM_COUNT = 1;
    static constexpr int MAXIMUM_COUNT = 12;
    static constexpr int DEFAULT_DIVISION = 4;  // clicks per whole note; clicks per beat = division / 4

    // Division and the note value of one click ("t" marks a triplet), in table order.
    static const std::vector<std::pair<int, QString>> &ALLOWED_DIVISIONS();

    static QList<int> get_initial_click_order();                    // [2, 1, 1, 1]
    static QList<int> get_initial_song_order();                     // []
    static QPair<QString, int> get_choices_initial_count_to();      // ("4", 4)
    static QList<QPair<QString, int>> get_choices_count_to();       // "1": 1 ... "12": 12
    static QPair<QString, int> get_choices_initial_division();      // ("4", 4)
    static QList<QPair<QString, int>> get_choices_division();       // "2t": 3 ... "16": 16
    static QList<int> get_supported_divisions();                    // [3, 4, 6, 8, 12, 16]
};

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
