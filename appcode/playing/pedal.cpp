/*
 * Translates pedal functions and states to their stored or logged names and back. Both function
 * lookups walk one table, so the two directions cannot disagree, while the two state names are
 * spelled out in each direction. An unknown name gives nullopt.
 */
#include "appcode/playing/pedal.h"

namespace {

struct Named
{
    PedalFunction function;
    const char *name;
};
constexpr std::array<Named, 4> function_names{{{PedalFunction::play, "f_play"},
                                               {PedalFunction::minus, "f_minus"},
                                               {PedalFunction::plus, "f_plus"},
                                               {PedalFunction::tap_tempo, "f_tap_tempo"}}};

}  // namespace

QString pedal_function_name(PedalFunction function)
{
    for (const Named &entry : function_names) {
        if (entry.function == function)
            return QString::fromLatin1(entry.name);
    }
    // Reached for a value outside the table, such as a number cast to the enum; the result is a
    // null string.
    return {};
}

std::optional<PedalFunction> pedal_function_from_name(QAnyStringView name)
{
    for (const Named &entry : function_names) {
        // The whole name must match, case included: "F_play" or "play" finds nothing.
        if (name == QAnyStringView(entry.name))
            return entry.function;
    }
    return std::nullopt;
}

QString pedal_state_name(PedalState state)
{
    return state == PedalState::press ? QStringLiteral("start") : QStringLiteral("stop");
}

std::optional<PedalState> pedal_state_from_name(QAnyStringView name)
{
    if (name == QAnyStringView("start"))
        return PedalState::press;
    if (name == QAnyStringView("stop"))
        return PedalState::release;
    return std::nullopt;
}
