#pragma once
// What a pedal asks of a playing tab: the four footswitch functions and a press or release, as
// typed values, and the one place where they meet the names the stored mapping uses.

#include <QAnyStringView>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

// In the order of the mapping popup's buttons.
enum class PedalFunction : std::uint8_t { play, minus, plus, tap_tempo };
inline constexpr std::array<PedalFunction, 4> pedal_functions{PedalFunction::play, PedalFunction::minus, PedalFunction::plus,
                                                              PedalFunction::tap_tempo};

// A pedal going down ("start") or coming up ("stop").
enum class PedalState : std::uint8_t { press, release };

// "f_play", "f_minus", "f_plus", "f_tap_tempo": the keys of the stored mapping.
QString pedal_function_name(PedalFunction function);
std::optional<PedalFunction> pedal_function_from_name(QAnyStringView name);
// "start" or "stop": the names of the two actions in the diagnostic lines.
QString pedal_state_name(PedalState state);
std::optional<PedalState> pedal_state_from_name(QAnyStringView name);

// A tab that pedals drive. GUI thread only.
class PedalTarget
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PedalTarget() = default;
    // False while the tab takes no pedal commands at all.
    virtual bool has_command_mapping() const { return true; }
    // Runs the tab's action for the function in that state; false when the tab has none for it.
    // `at` is when the pedal moved, which a tap of the tempo counts from: the command itself may
    // run later, when the GUI thread gets to it.
    virtual bool command_mapping(PedalFunction function, PedalState state, Clock::time_point at) = 0;
    // A pedal that moves now.
    bool command_mapping(PedalFunction function, PedalState state) { return command_mapping(function, state, Clock::now()); }
};

#define PedalTarget_iid "org.zeltamar.PedalTarget"
Q_DECLARE_INTERFACE(PedalTarget, PedalTarget_iid)
