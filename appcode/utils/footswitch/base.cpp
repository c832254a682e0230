/*
 * Turns raw pedal input into commands and runs them on the hub tab on show. A MIDI message posted
 * from another thread is queued to this object's own thread, where hand_off gives it either to an
 * armed capture or to the parser. The parser looks its code up in the decoded mapping, and
 * run_command then carries out the press, the release or both. Serial text enters later on the
 * same road, directly at parse_commands. Connecting and disconnecting follow fixed steps around
 * hooks that each back-end supplies, so the indicator is driven from one place.
 */
#include "appcode/utils/footswitch/base.h"

#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/threads/handoff.h"
#include "kivy_translate/kvtranslate.h"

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
    // Handled apart because QVariant would write a truth value in lower case.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// These two only label the diagnostic line in run_command; a command runs the same way whatever
// its source.
const QString midi_source = QStringLiteral("midi");
const QString serial_source = QStringLiteral("serial");

// "tap" is tried last because it is not a PedalState: it stands for a press and a release
// together. An unknown word gives no state, which run_command then reports instead of running
// anything.
std::optional<FootswitchCommand::State> state_from_name(const QString &name)
{
    if (const std::optional<PedalState> state = pedal_state_from_name(name))
        return *state == PedalState::press ? FootswitchCommand::State::start : FootswitchCommand::State::stop;
    if (name == QLatin1String("tap"))
        return FootswitchCommand::State::tap;
    return std::nullopt;
}

// Written in every mode, as the dispatcher's failures are.
void report_unhandled(const QString &what)
{
    print_line(QStringLiteral("unexpected error handled: ") + what);
}

}  // namespace

QString command_state_name(FootswitchCommand::State state)
{
    switch (state) {
    case FootswitchCommand::State::start:
        return pedal_state_name(PedalState::press);
    case FootswitchCommand::State::stop:
        return pedal_state_name(PedalState::release);
    case FootswitchCommand::State::tap:
        return QStringLiteral("tap");
    }
    // Reached only by a value outside the enumerators; the result is a null string.
    return {};
}

QDebug operator<<(QDebug debug, const ZeltoMidiMessage &message)
{
    // Restores the caller's quoting and spacing on return, so the rest of that debug statement is
    // not affected.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << QString::fromStdString(to_text(message));
    return debug;
}

QVariantMap FootswitchDevice::to_map() const
{
    return {
        {QStringLiteral("label"), label}, {QStringLiteral("address"), address}, {QStringLiteral("connection"), connection}};
}

std::optional<ZeltoMidiMessage> process_midi_bytes_to_message(const std::uint8_t *bytes, std::size_t size)
{
    // An empty result is dropped without a trace. The other outcomes log their bytes first, so an
    // unhandled message shows up in the debug output as well as in the line below.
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
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        // The range is tested on the wide value, before narrowing to int could change it.
        const qint64 code = stored.toLongLong();
        return code >= 0 && code <= highest ? std::optional<int>(int(code)) : std::nullopt;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        // Compared as unsigned, since a huge value read as signed could turn negative. No lower
        // bound is needed here.
        const quint64 code = stored.toULongLong();
        return code <= quint64(highest) ? std::optional<int>(int(code)) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // The store hands back a number written as 60.0 as a fraction-free double.
        const double number = stored.toDouble();
        // The range must hold before the cast, because converting a double that does not fit an
        // int is undefined. So 60.0 gives 60, while 60.5, 255.0 and NaN give nothing.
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

PedalMapping::PedalMapping(const nlohmann::ordered_json &footswitch_settings)
{
    const auto found = footswitch_settings.is_object() ? footswitch_settings.find("midi_mapping")
                                                       : footswitch_settings.end();
    if (found == footswitch_settings.end() || !found->is_object() || found->empty())
        return;
    // Set before any entry is read, so a mapping whose entries all fail to decode still counts as
    // set. A press then yields a command without a function, which is reported as such, not as a
    // missing mapping.
    set_ = true;
    // Walked in stored key order: of two functions on one code, the later one wins.
    for (auto it = found->begin(); it != found->end(); ++it) {
        const std::optional<PedalFunction> function = pedal_function_from_name(QLatin1StringView(it.key().c_str()));
        if (!function)
            continue;
        // mapping_code lets through only 0 to 254 and the table has 255 slots, so the index needs
        // no further check. An entry with an unusable code is passed over and the others still
        // load.
        if (const std::optional<int> code = mapping_code(store_values::from_json(it.value())))
            functions_[std::size_t(*code)] = function;
    }
}

std::optional<PedalFunction> PedalMapping::function_at(int code) const
{
    return code >= 0 && code < code_count ? functions_[std::size_t(code)] : std::nullopt;
}

const PedalMapping &DecodedPedalMapping::of(const nlohmann::ordered_json &footswitch_settings)
{
    // A null value stands in for a missing entry, so that removing the mapping also counts as a
    // change.
    static const nlohmann::ordered_json absent;
    const auto found = footswitch_settings.is_object() ? footswitch_settings.find("midi_mapping")
                                                       : footswitch_settings.end();
    const nlohmann::ordered_json &current = found == footswitch_settings.end() ? absent : *found;
    // The flag makes the first call decode even when the entry is absent and equals the initial
    // null source. The comparison of ordered objects includes key order, which matters because
    // order decides who wins a shared code.
    if (decoded_ && current == source_)
        return mapping_;
    source_ = current;
    mapping_ = PedalMapping(footswitch_settings);
    decoded_ = true;
    ++decodings_;
    // The reference is to the member, so a later call that finds a change alters what the caller
    // sees through it.
    return mapping_;
}

std::optional<FootswitchCommand> parse_midi_to_command(const ZeltoMidiMessage &message, const PedalMapping &mapping)
{
    if (!mapping.is_set()) {
        debug_print("no midi mapping set");
        return std::nullopt;
    }
    FootswitchCommand command;
    // Note 60 keeps code 60, while controller 64 becomes 64 + 127 = 191, the same numbering
    // mapping_code accepts.
    int code = message.note;
    if (message.type == MidiKind::control_change) {
        // Every control change is one tap, a release sending 0 included.
        code = message.note + 127;
        command.state = FootswitchCommand::State::tap;
    } else if (message.type == MidiKind::note_on && message.value > 0) {
        command.state = FootswitchCommand::State::start;
    } else {
        // Takes a note-on with value 0 too, which MIDI treats as a release: note 60 at value 100
        // starts, at value 0 stops.
        command.state = FootswitchCommand::State::stop;
    }
    // May be empty when nothing is mapped to the code; the command is still returned so that
    // run_command can report it.
    command.function = mapping.function_at(code);
    return command;
}

std::optional<FootswitchCommand> parse_serial_to_command(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    // Comes before the first word is looked at, so a text of another length throws even if it is
    // not a command. It also makes the three indexed reads below valid.
    if (words.size() != 3)
        throw std::invalid_argument("a serial command is three words, got " + std::to_string(words.size()));
    if (words[0] != QLatin1String("command"))
        return std::nullopt;
    return FootswitchCommand{pedal_function_from_name(words[1]), state_from_name(words[2])};
}

// ---- FootswitchBase --------------------------------------------------------------------------------

FootswitchBase::FootswitchBase(const QString &name, QObject *parent) : FootswitchBackend(parent), NAME(name)
{
    debug_print("FS NAME", NAME);
}

const nlohmann::ordered_json &FootswitchBase::footswitch_settings() const
{
    // Static because a reference is returned, which must outlive the call when there is no
    // environment.
    static const nlohmann::ordered_json none = nlohmann::ordered_json::object();
    return environment ? environment->current_footswitch_settings() : none;
}

void FootswitchBase::connect()
{
    const nlohmann::ordered_json &settings = footswitch_settings();
    const QVariant kind = footswitch_entry(settings, "connection");
    report_attempt();  // connecting: the indicator dims and ignores presses
    // Must be set before _open_connection, which takes no argument. The kind read above serves
    // only the debug line.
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
    // Cleared before the signal, so a slot called directly already reads false.
    connected = false;
    emit indicator_changed(false);
}

void FootswitchBase::report_connected()
{
    report_opened();
    // Silence lasts only until the first successful open.
    silent = false;
}

void FootswitchBase::report_open_failure(const QString &reason)
{
    // Being silent holds back the overlay alone; the indicator and the debug reason follow either
    // way.
    if (!silent && environment) {
        const QString missing = missing_module();
        environment->show_error(missing.isEmpty() ? Trans::_("Cannot connect footswitch")
                                                  : Trans::_("Not installed") + QStringLiteral(": ") + missing);
    }
    emit indicator_changed(false);
    debug_print(reason);
}

std::optional<FootswitchCommand> FootswitchBase::parse_midi_to_command(const ZeltoMidiMessage &message)
{
    static const PedalMapping none;
    // The :: is needed: the member of the same name hides the free function, and the two-argument
    // call would not compile.
    return ::parse_midi_to_command(message, environment ? environment->pedal_mapping() : none);
}

void FootswitchBase::parse_commands(const ZeltoMidiMessage &message, Clock::time_point received)
{
    if (const std::optional<FootswitchCommand> command = parse_midi_to_command(message))
        run_command(*command, midi_source, received);
}

void FootswitchBase::parse_commands(const QString &serial_text)
{
    if (const std::optional<FootswitchCommand> command = parse_serial_to_command(serial_text))
        run_command(*command, serial_source, Clock::now());
}

void FootswitchBase::run_command(const FootswitchCommand &command, const QString &source, Clock::time_point at)
{
    // Past this check both optionals can be dereferenced, as the code below does.
    if (!command.function || !command.state) {
        debug_print(QStringLiteral("cannot parse footswitch command - source: ") + source + QStringLiteral(", action: ")
                    + (command.function ? pedal_function_name(*command.function) : QStringLiteral("None"))
                    + QStringLiteral(", state: ")
                    + (command.state ? command_state_name(*command.state) : QStringLiteral("None")));
        return;
    }
    // Asked for at each command, so a queued press goes to the tab on show when it is handled, not
    // when it arrived.
    QObject *tab = environment ? environment->current_tab() : nullptr;
    if (!tab) {
        report_unhandled(QStringLiteral("no hub tab on show"));
        return;
    }
    PedalTarget *target = qobject_cast<PedalTarget *>(tab);
    if (!target || !target->has_command_mapping()) {
        report_unhandled(QStringLiteral("the tab on show takes no pedal commands"));
        return;
    }
    const auto run = [&](PedalState state) {
        if (target->command_mapping(*command.function, state, at))
            return true;
        report_unhandled(QStringLiteral("no '") + pedal_state_name(state) + QStringLiteral("' action for ")
                         + pedal_function_name(*command.function));
        return false;
    };
    try {
        switch (*command.state) {
        case FootswitchCommand::State::start:
            run(PedalState::press);
            break;
        case FootswitchCommand::State::stop:
            run(PedalState::release);
            break;
        case FootswitchCommand::State::tap:  // a press and a release in one message
            // The release runs only if the tab had an action for the press, so a tap on an
            // unsupported function is reported once.
            if (run(PedalState::press))
                run(PedalState::release);
            break;
        }
    } catch (const std::exception &e) {
        // An action's own failure; the rest of the command is skipped.
        report_unhandled(QString::fromUtf8(e.what()));
    } catch (...) {
        report_unhandled(QStringLiteral("an unknown error"));
    }
}

void FootswitchBase::post_message(const ZeltoMidiMessage &message, Clock::time_point received)
{
    // Queued calls to one receiver from one thread run in the order they were posted.
    post_to(this, [this, message, received] { hand_off(message, received); });
}

void FootswitchBase::hand_off(const ZeltoMidiMessage &message, Clock::time_point received)
{
    // Tested when the queued call runs, not when it was posted, so a back-end can refuse messages
    // that were still waiting when it closed.
    if (!takes_messages())
        return;
    // Stored first so that a capture or an action can read them through the accessors while it
    // runs.
    handling_received_at_ = received;
    handling_message_ = message;
    try {
        if (environment && environment->capture_armed())
            environment->capture(message);  // the mapping popup takes it; no command runs
        else
            parse_commands(message, received);
    } catch (const std::exception &e) {
        // The edge of a queued call: nothing may reach the event loop.
        report_unhandled(QString::fromUtf8(e.what()));
    }
    // Also reached after a caught exception. Only the time is reset; handling_message_ keeps the
    // last message.
    handling_received_at_ = {};
}

// ---- FootswitchDummy -------------------------------------------------------------------------------

void FootswitchDummy::start()
{
    debug_print("Dummy start footswitch called.");
    // Runs the shared connect steps, which end in the _open_connection below. As has_connection()
    // is false here, disconnect() takes its "no footswitch connected" branch.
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
