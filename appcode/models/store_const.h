#pragma once
// The few metronome and sound-set values the store checks and repairs against. Kept here until the
// shared constants header offers them.

#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace StoreConst {

inline constexpr int DEFAULT_DIVISION = 4;
inline constexpr int MINIMUM_TEMPO = 30;
inline constexpr int MAXIMUM_TEMPO = 300;
inline constexpr int MINIMUM_BEATS = 1;
inline constexpr int MAXIMUM_BEATS = 12;
inline constexpr int MINIMUM_STRENGTH = 0;
inline constexpr int MAXIMUM_STRENGTH = 3;

// Division (clicks per whole note) and its label, in their fixed order.
inline constexpr std::array<std::pair<int, const char *>, 6> ALLOWED_DIVISIONS{{
    {3, "2t"}, {4, "4"}, {6, "4t"}, {8, "8"}, {12, "8t"}, {16, "16"},
}};

inline bool is_allowed_division(qint64 division)
{
    for (const auto &[key, label] : ALLOWED_DIVISIONS)
        if (key == division)
            return true;
    return false;
}

// The sound-set folders, in their fixed order; the first is the default.
inline const QStringList &SAMPLE_NAMES()
{
    static const QStringList names{QStringLiteral("default"), QStringLiteral("cowbell"), QStringLiteral("wood")};
    return names;
}

}  // namespace StoreConst
