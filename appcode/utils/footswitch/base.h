#pragma once
// The road of a pedal press that every back-end shares: decoding, the hand-off to the GUI thread,
// capture or dispatch, and the translation of a message through the decoded mapping into a
// footswitch function and a state for the tab on show. Also the connect and disconnect steps of
// the back-end contract, and the back-end that connects to nothing.

#include "appcode/playing/pedal.h"
#include "appcode/utils/footswitch/footswitch_backend.h"

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

Q_DECLARE_METATYPE(ZeltoMidiMessage)
QDebug operator<<(QDebug debug, const ZeltoMidiMessage &message);

// Decodes one raw message. Writes the raw bytes and the result to the debug output and, for a
// message it cannot take, the "Unhandled MIDI Message: " line to standard output. Any thread.
std::optional<ZeltoMidiMessage> process_midi_bytes_to_message(const std::uint8_t *bytes, std::size_t size);

// A mapping code as stored: an integer from 0 to 254 (note n is n, controller n is 127 + n).
// Anything else (text, a fraction, a truth value, out of range) maps nothing.
std::optional<int> mapping_code(const QVariant &stored);

// A pedal command: the function (none when no function holds the message's code) and the state
// "start" (pressed), "stop" (released) or "tap" (both at once; none only for a serial text whose
// state is another word).
struct FootswitchCommand
{
    enum class State : std::uint8_t { start, stop, tap };
    std::optional<PedalFunction> function;
    std::optional<State> state;
    bool operator==(const FootswitchCommand &) const = default;
};
// "start", "stop" or "tap", as the diagnostic lines write the state.
QString command_state_name(FootswitchCommand::State state);

// The stored "midi_mapping" of a footswitch record, decoded into a table from mapping code to
// function. When two functions share a code the later one in the mapping's key order wins.
class PedalMapping
{
public:
    PedalMapping() = default;  // no mapping stored
    explicit PedalMapping(const nlohmann::ordered_json &footswitch_settings);
    // False while the record has no mapping, or an empty one.
    bool is_set() const { return set_; }
    std::optional<PedalFunction> function_at(int code) const;

private:
    static constexpr int code_count = 127 + 127 + 1;
    bool set_ = false;
    std::array<std::optional<PedalFunction>, code_count> functions_{};
};

// The mapping of a footswitch record, decoded again only when the record's "midi_mapping" is no
// longer the one decoded last. The record is a plain value that the device screen and the mapping
// popup write in place, so a change is found by comparing its few entries, not announced.
class DecodedPedalMapping
{
public:
    const PedalMapping &of(const nlohmann::ordered_json &footswitch_settings);
    // How often a mapping was decoded, for the test that a press decodes nothing.
    int decodings() const { return decodings_; }

private:
    nlohmann::ordered_json source_;  // the "midi_mapping" entry decoded last; null when absent
    PedalMapping mapping_;
    bool decoded_ = false;
    int decodings_ = 0;
};

// None while no mapping is stored. The channel plays no part.
std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message, const PedalMapping &mapping);
// An entry of a footswitch record ("label", "address", ...) in its plain Qt form; absent is invalid.
QVariant footswitch_entry(const nlohmann::ordered_json &footswitch_settings, const char *key);
// "command <function> <state>"; none for another first word; throws std::invalid_argument for a
// text that is not three words. A function or state name the pedals do not know reads as none.
std::optional<FootswitchCommand> parse_serial_to_command(const QString &text);

class FootswitchBase : public FootswitchBackend
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // Writes the debug line "FS NAME" and the back-end's name.
    explicit FootswitchBase(const QString &name = QStringLiteral("BASE"), QObject *parent = nullptr);

    const QString NAME;
    // The address of the device being connected: none (invalid) until connect() takes it.
    QVariant address;

    QList<FootswitchDevice> discover_devices() override { return _discover_devices(); }
    // Takes the stored device, shows the indicator's "connecting" state and opens.
    void connect();
    // Closes an open connection ("footswitch disconnected") or says there is none ("no footswitch
    // connected"); either way the back-end and the indicator end up not connected.
    void disconnect() override;

    std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message);
    // Runs the command's actions in the current tab: from a pedal message, or from a serial text
    // (which throws when it cannot be split). What the tab cannot run, and an action's error, is
    // written out, never thrown. A message's command counts from when it arrived (`received`).
    void parse_commands(const ZeltoMidiMessage &message) { parse_commands(message, Clock::now()); }
    void parse_commands(const ZeltoMidiMessage &message, Clock::time_point received);
    void parse_commands(const QString &serial_text);

    // Any thread: queues the message for hand_off on this object's thread, in arrival order.
    void post_message(const ZeltoMidiMessage &message, Clock::time_point received);
    // GUI thread: capture for the mapping popup, or dispatch as a command.
    void hand_off(const ZeltoMidiMessage &message, Clock::time_point received);
    // The message being handed off and its arrival time, for measurements; the epoch otherwise.
    Clock::time_point handling_received_at() const { return handling_received_at_; }
    const ZeltoMidiMessage &handling_message() const { return handling_message_; }

protected:
    virtual QList<FootswitchDevice> _discover_devices() = 0;
    virtual void _open_connection() = 0;
    virtual void _close_connection() = 0;
    // True while the back-end holds a device handle, open or closed; disconnect() closes only then.
    virtual bool has_connection() const = 0;
    // Whether a message that reaches the GUI thread is still handed off.
    virtual bool takes_messages() const { return true; }

    // After a successful open (report_opened): a later failure of this object is shown.
    void report_connected();
    // Unless silent, the error overlay; then the indicator false and the reason in the debug output.
    void report_open_failure(const QString &reason);

    const nlohmann::ordered_json &footswitch_settings() const;

private:
    void run_command(const FootswitchCommand &command, const QString &source, Clock::time_point at);

    Clock::time_point handling_received_at_{};
    ZeltoMidiMessage handling_message_;
};

// The back-end of platforms without MIDI input: it answers the contract and opens nothing.
class FootswitchDummy : public FootswitchBase
{
    Q_OBJECT
public:
    explicit FootswitchDummy(QObject *parent = nullptr) : FootswitchBase(QStringLiteral("DUMMY"), parent) {}
    void start() override;

protected:
    void _open_connection() override;
    void _close_connection() override;
    QList<FootswitchDevice> _discover_devices() override;
    bool has_connection() const override { return false; }
};
