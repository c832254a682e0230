#pragma once
// What the footswitch tests share: a program around a back-end (stored record, capture, tab on
// show, error overlay) that records what reaches it, and a hub tab whose pedal actions record
// their calls and the thread they ran on.

#include "appcode/models/stored_values.h"
#include "appcode/playing/pedal.h"
#include "appcode/utils/footswitch/base.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <stdexcept>

class RecordingTab : public QObject, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
public:
    // The metronome tab's four functions, or the concert tab's three when `tap_tempo` is false.
    explicit RecordingTab(bool with_tap_tempo = true) : tap_tempo(with_tap_tempo) {}
    bool has_command_mapping() const override { return has_table; }
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point at) override
    {
        moved_at << at;
        if (function == PedalFunction::tap_tempo && !tap_tempo)
            return false;
        record(pedal_function_name(function) + ":" + pedal_state_name(state));
        return true;
    }

    void record(const QString &call)
    {
        calls << call;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++off_gui_thread;
        if (call == fail_on)
            throw std::runtime_error("the action failed");
    }

    bool tap_tempo = true;
    bool has_table = true;
    QStringList calls;
    QList<PedalTarget::Clock::time_point> moved_at;  // when the pedal of each call moved
    int off_gui_thread = 0;
    QString fail_on;
};

class RecordingEnvironment : public FootswitchEnvironment
{
public:
    const nlohmann::ordered_json &current_footswitch_settings() const override { return settings; }
    const PedalMapping &pedal_mapping() override { return decoded.of(settings); }
    bool capture_armed() const override { return armed; }
    void capture(const ZeltoMidiMessage &message) override { captured << message; }
    QObject *current_tab() const override { return tab; }
    void show_error(const QString &message) override { errors << message; }

    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    bool armed = false;
    QList<ZeltoMidiMessage> captured;
    QObject *tab = nullptr;
    QStringList errors;
    DecodedPedalMapping decoded;
};

// Records what the hub's indicator is told, none written as "none".
class IndicatorLog : public QObject
{
    Q_OBJECT
public:
    explicit IndicatorLog(FootswitchBackend *backend)
    {
        connect(backend, &FootswitchBackend::indicator_changed, this, [this, backend](const QVariant &state) {
            states << (state.isValid() ? (state.toBool() ? "true" : "false") : "none");
            connected_at_change << backend->connected;
        });
    }
    QStringList states;
    QList<bool> connected_at_change;
};

// A stored record with the given mapping, its keys in the order written.
inline nlohmann::ordered_json mapping_settings(const nlohmann::ordered_json &mapping)
{
    return {{"label", "Pedal"}, {"connection", "MIDI"}, {"address", "Pedal:Pedal MIDI 1"}, {"midi_mapping", mapping}};
}

inline ZeltoMidiMessage midi(MidiKind type, int note, int value, int channel = 0)
{
    return {channel, type, note, value};
}

inline char *toString(const ZeltoMidiMessage &message)
{
    return qstrdup(to_text(message).c_str());
}
