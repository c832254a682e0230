#pragma once
// The part of the fixed vocabulary that needs only Qt Core: the choice enumerations and the
// metronome's limits. The store checks and repairs stored values against it without Qt Gui;
// const.h includes it for everyone else.

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Const {

// ---- choice enumerations ------------------------------------------------------------------------

struct ChoiceMember
{
    const char *name;   // upper-case identifier; what the store keeps for a language
    const char *value;  // the member's text
};

// Operations shared by the enumerations; Enum provides `members`, in declaration order.
template <typename Enum>
struct ChoiceBase
{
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

struct ChoicesLanguageEnum : ChoiceBase<ChoicesLanguageEnum>
{
    static constexpr ChoiceMember EN{"EN", "English"};
    static constexpr ChoiceMember PL{"PL", "Polski"};
    static constexpr ChoiceMember DE{"DE", "Deutsch"};
    static constexpr std::array members{EN, PL, DE};
};

// The value is the folder name of a click-sound set under res/snd/.
struct ChoicesSampleNameEnum : ChoiceBase<ChoicesSampleNameEnum>
{
    static constexpr ChoiceMember DEFAULT{"DEFAULT", "default"};
    static constexpr ChoiceMember COWBELL{"COWBELL", "cowbell"};
    static constexpr ChoiceMember WOOD{"WOOD", "wood"};
    static constexpr std::array members{DEFAULT, COWBELL, WOOD};
};

struct ChoicesFootswitchConnectionEnum : ChoiceBase<ChoicesFootswitchConnectionEnum>
{
    static constexpr ChoiceMember NONE{"NONE", "None"};
    static constexpr ChoiceMember BLUETOOTH{"BLUETOOTH", "BT"};
    static constexpr ChoiceMember USB{"USB", "USB"};
    static constexpr std::array members{NONE, BLUETOOTH, USB};
};

// ---- metronome ----------------------------------------------------------------------------------

struct MetronomeConst
{
    static constexpr int DEFAULT_TEMPO = 120;
    static constexpr int MINIMUM_TEMPO = 30;  // limits are inclusive
    static constexpr int MAXIMUM_TEMPO = 300;
    static constexpr int DEFAULT_COUNT = 4;
    static constexpr int MINIMUM_COUNT = 1;
    static constexpr int MAXIMUM_COUNT = 12;
    static constexpr int DEFAULT_DIVISION = 4;  // clicks per whole note; clicks per beat = division / 4
    // Characters (code points) a song or playlist name may have: what the forms' text fields take.
    static constexpr int MAXIMUM_NAME_CHARS = 64;

    // Division and the note value of one click ("t" marks a triplet), in table order.
    static const std::vector<std::pair<int, QString>> &ALLOWED_DIVISIONS()
    {
        static const std::vector<std::pair<int, QString>> table{
            {3, QStringLiteral("2t")}, {4, QStringLiteral("4")},   {6, QStringLiteral("4t")},
            {8, QStringLiteral("8")},  {12, QStringLiteral("8t")}, {16, QStringLiteral("16")},
        };
        return table;
    }

    static QList<int> get_initial_click_order() { return {2, 1, 1, 1}; }
    static QList<int> get_initial_song_order();                 // []
    static QPair<QString, int> get_choices_initial_count_to();  // ("4", 4)
    static QList<QPair<QString, int>> get_choices_count_to();   // "1": 1 ... "12": 12
    static QPair<QString, int> get_choices_initial_division();  // ("4", 4)
    static QList<QPair<QString, int>> get_choices_division();   // "2t": 3 ... "16": 16
    static QList<int> get_supported_divisions()                 // [3, 4, 6, 8, 12, 16]
    {
        QList<int> out;
        for (const auto &entry : ALLOWED_DIVISIONS())
            out.append(entry.first);
        return out;
    }
};

}  // namespace Const
