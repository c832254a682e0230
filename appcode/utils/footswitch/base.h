#pragma once
// The road of a pedal press that every back-end shares: decoding, the hand-off to the GUI thread,
// capture or dispatch, and the translation of a message through the stored mapping into a
// footswitch function and a state. Also the connect and disconnect steps of the back-end
// contract, and the back-end that connects to nothing.

#include "appcode/utils/footswitch/footswitch_backend.h"

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <optional>

Q_DECLARE_METATYPE(ZeltoMidiMessage)
QDebug operator<<(QDebug debug, const ZeltoMidiMessage &message);

// The four footswitch functions, in the order of the mapping popup's buttons.
const QStringList &footswitch_function_ids();

// Decodes one raw message. Writes the raw bytes and the result to the debug output and, for a
// message it cannot take, the "Unhandled MIDI Message: " line to standard output. Any thread.
std::optional<ZeltoMidiMessage> process_midi_bytes_to_message(const std::uint8_t *bytes, std::size_t size);

// A mapping code as stored: an integer from 0 to 254 (note n is n, controller n is 127 + n).
// Anything else (text, a fraction, a truth value, out of range) maps nothing.
std::optional<int> mapping_code(const QVariant &stored);

// A pedal command: the function id (empty when no function holds the message's code) and the
// state "start" (pressed), "stop" (released) or "tap" (both at once).
struct FootswitchCommand {
    QString function_id;
    QString state;
    bool operator==(const FootswitchCommand &) const = default;
};

// None while no mapping is stored. The channel plays no part; when two functions share a code the
// later one in the mapping's key order wins.
std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message,
                                                      const nlohmann::ordered_json &footswitch_settings);
// An entry of a footswitch record ("label", "address", ...) in its plain Qt form; absent is invalid.
QVariant footswitch_entry(const nlohmann::ordered_json &footswitch_settings, const char *key);
// "command <function> <state>"; none for another first word; throws std::invalid_argument for a
// text that is not three words.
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

    std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message) const;
    // Runs the command's actions in the current tab. The message is a ZeltoMidiMessage for the
    // source "midi" and a text for "serial"; another source, or a serial text that cannot be
    // split, throws. Errors of the tab's lookup and actions are written out, never thrown.
    void parse_commands(const QVariant &message, const QString &source);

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

    nlohmann::ordered_json footswitch_settings() const;

private:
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
