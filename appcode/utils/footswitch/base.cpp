#include "appcode/utils/footswitch/base.h"

#include "appcode/models/stored_values.h"
#include "appcode/utils/handoff.h"
#include "appcode/log/log.h"
#include "appcode/views/hub_tab.h"
#include "kivy_translate/kvtranslate.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// A stored value as the diagnostic lines write it: an absent or null value reads "None".
QString as_text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

const QString midi_source = QStringLiteral("midi");
const QString serial_source = QStringLiteral("serial");

}  // namespace

QDebug operator<<(QDebug debug, const ZeltoMidiMessage &message)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << QString::fromStdString(to_text(message));
    return debug;
}

QVariantMap FootswitchDevice::to_map() const
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("address"), address},
            {QStringLiteral("connection"), connection}};
}

const QStringList &footswitch_function_ids()
{
    static const QStringList ids{QStringLiteral("f_play"), QStringLiteral("f_minus"), QStringLiteral("f_plus"),
                                 QStringLiteral("f_tap_tempo")};
    return ids;
}

std::optional<ZeltoMidiMessage> process_midi_bytes_to_message(const std::uint8_t *bytes, std::size_t size)
{
    const MidiDecoding decoded = decode_midi_bytes(bytes, size);
    if (decoded.outcome == MidiDecoding::Outcome::empty)
        return std::nullopt;
    debug_print(QString::fromStdString(midi_byte_list(bytes, size)));
    if (decoded.outcome == MidiDecoding::Outcome::unhandled) {
        // Written in every mode: a pedal that sends something else should be noticed.
        print_line(QStringLiteral("Unhandled MIDI Message: ") + QString::fromStdString(midi_hex_list(bytes, size)));
        return std::nullopt;
    }
    debug_print("message", decoded.message);
    return decoded.message;
}

std::optional<int> mapping_code(const QVariant &stored)
{
    constexpr qint64 highest = 127 + 127;
    switch (stored.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: {
        const qint64 code = stored.toLongLong();
        return code >= 0 && code <= highest ? std::optional<int>(int(code)) : std::nullopt;
    }
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: {
        const quint64 code = stored.toULongLong();
        return code <= quint64(highest) ? std::optional<int>(int(code)) : std::nullopt;
    }
    case QMetaType::Double: case QMetaType::Float: {
        // The store hands back a number written as 60.0 as a fraction-free double.
        const double number = stored.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && number >= 0 && number <= double(highest))
            return int(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QVariant footswitch_entry(const nlohmann::ordered_json &footswitch_settings, const char *key)
{
    if (!footswitch_settings.is_object())
        return {};
    const auto found = footswitch_settings.find(key);
    return found == footswitch_settings.end() ? QVariant() : store_values::from_json(*found);
}

std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message,
                                                      const nlohmann::ordered_json &footswitch_settings)
{
    const auto found = footswitch_settings.is_object() ? footswitch_settings.find("midi_mapping") : footswitch_settings.end();
    if (found == footswitch_settings.end() || !found->is_object() || found->empty()) {
        debug_print("no midi mapping set");
        return std::nullopt;
    }
    // Walked in stored key order: of two functions on one code, the later one wins.
    QHash<int, QString> reverse;
    for (auto it = found->begin(); it != found->end(); ++it) {
        const QString function_id = QString::fromStdString(it.key());
        if (!footswitch_function_ids().contains(function_id))
            continue;
        if (const std::optional<int> code = mapping_code(store_values::from_json(it.value())))
            reverse.insert(*code, function_id);
    }
    FootswitchCommand command;
    int code = message.note;
    if (message.type == MidiKind::control_change) {
        // Every control change is one tap, a release sending 0 included.
        code = message.note + 127;
        command.state = QStringLiteral("tap");
    } else if (message.type == MidiKind::note_on && message.value > 0) {
        command.state = QStringLiteral("start");
    } else {
        command.state = QStringLiteral("stop");
    }
    command.function_id = reverse.value(code);
    return command;
}

std::optional<FootswitchCommand> parse_serial_to_command(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.size() != 3)
        throw std::invalid_argument("a serial command is three words, got " + std::to_string(words.size()));
    if (words[0] != QLatin1String("command"))
        return std::nullopt;
    return FootswitchCommand{words[1], words[2]};
}

// ---- FootswitchBase --------------------------------------------------------------------------------

FootswitchBase::FootswitchBase(const QString &name, QObject *parent) : FootswitchBackend(parent), NAME(name)
{
    debug_print("FS NAME", NAME);
}

nlohmann::ordered_json FootswitchBase::footswitch_settings() const
{
    return environment ? environment->current_footswitch_settings() : nlohmann::ordered_json::object();
}

void FootswitchBase::connect()
{
    const nlohmann::ordered_json settings = footswitch_settings();
    const QVariant kind = footswitch_entry(settings, "connection");
    report_attempt();  // connecting: the indicator dims and ignores presses
    address = footswitch_entry(settings, "address");
    debug_print(QStringLiteral("Called for ") + as_text(kind) + QStringLiteral(" footswitch at: ") + as_text(address));
    _open_connection();
}

void FootswitchBase::disconnect()
{
    // Both lines go to standard output in every mode.
    if (has_connection()) {
        _close_connection();
        print_line(QStringLiteral("footswitch disconnected"));
    } else {
        print_line(QStringLiteral("no footswitch connected"));
    }
    connected = false;
    emit indicator_changed(false);
}

void FootswitchBase::report_connected()
{
    report_opened();
    silent = false;
}

void FootswitchBase::report_open_failure(const QString &reason)
{
    if (!silent && environment)
        environment->show_error(Trans::_("Cannot connect footswitch"));
    emit indicator_changed(false);
    debug_print(reason);
}

std::optional<FootswitchCommand> FootswitchBase::parse_midi_to_command(const ZeltoMidiMessage &message) const
{
    return ::parse_midi_to_command(message, footswitch_settings());
}

void FootswitchBase::parse_commands(const QVariant &message, const QString &source)
{
    std::optional<FootswitchCommand> command;
    if (source == midi_source)
        command = parse_midi_to_command(message.value<ZeltoMidiMessage>());
    else if (source == serial_source)
        command = parse_serial_to_command(message.toString());
    else
        throw std::out_of_range("no parser for the footswitch source " + source.toStdString());
    if (!command)
        return;
    if (command->function_id.isEmpty() || command->state.isEmpty()) {
        debug_print(QStringLiteral("cannot parse footswitch command - source: ") + source + QStringLiteral(", action: ")
                    + (command->function_id.isEmpty() ? QStringLiteral("None") : command->function_id)
                    + QStringLiteral(", state: ") + (command->state.isEmpty() ? QStringLiteral("None") : command->state));
        return;
    }
    try {
        HubTab *tab = as_hub_tab(environment ? environment->current_tab() : nullptr);
        if (!tab)
            throw std::runtime_error("no hub tab on show");
        const CommandMapping *table = tab->command_mapping();
        if (!table)
            throw std::runtime_error("the tab on show takes no pedal commands");
        const CommandActions entry = table->value(command->function_id);
        const auto run = [&](const std::function<void()> &action, const char *state) {
            if (!action)
                throw std::runtime_error("no '" + std::string(state) + "' action for " + command->function_id.toStdString());
            action();
        };
        if (command->state == QLatin1String("tap")) {
            run(entry.start, "start");
            run(entry.stop, "stop");
        } else if (command->state == QLatin1String("start")) {
            run(entry.start, "start");
        } else if (command->state == QLatin1String("stop")) {
            run(entry.stop, "stop");
        } else {
            throw std::runtime_error("no '" + command->state.toStdString() + "' action for "
                                     + command->function_id.toStdString());
        }
    } catch (const std::exception &e) {
        print_line(QStringLiteral("unexpected error handled: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        print_line(QStringLiteral("unexpected error handled: an unknown error"));
    }
}

void FootswitchBase::post_message(const ZeltoMidiMessage &message, Clock::time_point received)
{
    // Queued calls to one receiver from one thread run in the order they were posted.
    post_to(this, [this, message, received] { hand_off(message, received); });
}

void FootswitchBase::hand_off(const ZeltoMidiMessage &message, Clock::time_point received)
{
    if (!takes_messages())
        return;
    handling_received_at_ = received;
    handling_message_ = message;
    try {
        if (environment && environment->capture_armed())
            environment->capture(message);  // the mapping popup takes it; no command runs
        else
            parse_commands(QVariant::fromValue(message), midi_source);
    } catch (const std::exception &e) {
        print_line(QStringLiteral("unexpected error handled: ") + QString::fromUtf8(e.what()));
    }
    handling_received_at_ = {};
}

// ---- FootswitchDummy -------------------------------------------------------------------------------

void FootswitchDummy::start()
{
    debug_print("Dummy start footswitch called.");
    connect();
}

void FootswitchDummy::_open_connection()
{
    debug_print("Dummy connect called.");
}

void FootswitchDummy::_close_connection()
{
    debug_print("Dummy close called.");
}

QList<FootswitchDevice> FootswitchDummy::_discover_devices()
{
    debug_print("Dummy discover footswitch called.");
    return {};
}
