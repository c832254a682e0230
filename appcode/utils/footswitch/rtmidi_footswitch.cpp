/*
 * Finds the stored port by name, opens it and then works from two sides: the input's reading
 * thread runs _process_midi, which touches only atomics and posts decoded messages, while opening,
 * closing and port checks belong to this object's own thread. A repeating timer asks the input for
 * its port names. The answer is posted to this object together with the connection count, and a
 * missing port ends in disconnect(). The same input maker serves discovery and connection.
 */
#include "appcode/utils/footswitch/rtmidi_footswitch.h"

#include "appcode/log/log.h"
#include "appcode/preferences/preferences.h"
#include "appcode/threads/handoff.h"

#include <QThread>

#include <exception>
#include <stdexcept>

namespace footswitch_rtmidi {

namespace {
MidiInputMaker &input_maker_slot()
{
    static MidiInputMaker maker;
    return maker;
}
}  // namespace

void set_midi_input_maker(MidiInputMaker maker)
{
    input_maker_slot() = std::move(maker);
}

std::unique_ptr<MidiInput> make_midi_input()
{
    // An installed maker bypasses the module, so this function loads nothing while one is set.
    if (input_maker_slot())
        return input_maker_slot()();
    QString error;
    const MidiModuleTable *module = program_modules::load<MidiModuleTable>(&error);
    if (!module)
        throw std::runtime_error("MIDI support cannot be loaded: " + error.toStdString());
    try {
        return std::unique_ptr<MidiInput>(module->create(MidiModuleTable::Interface::Default));
    } catch (const std::exception &e) {
        debug_print("MIDI default interface cannot start:", QString::fromUtf8(e.what()), "- trying JACK");
    }
    // This call stands outside the try, so a JACK failure goes to the caller.
    return std::unique_ptr<MidiInput>(module->create(MidiModuleTable::Interface::Jack));
}

QString missing_midi_module()
{
    if (input_maker_slot() || program_modules::load<MidiModuleTable>())
        return {};
    return QString::fromLatin1(MidiModuleTable::file_name);
}

QStringList input_port_names(MidiInput &input)
{
    QStringList names;
    const unsigned int count = input.port_count();
    for (unsigned int i = 0; i < count; ++i)
        names << QString::fromStdString(input.port_name(i));
    return names;
}

FootswitchDevice device_for_port(const QString &port_name)
{
    // Only the first colon counts: "Pedal:Pedal MIDI 1 20:0" gets the label "Pedal", while the
    // second field keeps the full name.
    const qsizetype colon = port_name.indexOf(QLatin1Char(':'));
    return {colon < 0 ? port_name : port_name.left(colon), port_name, QStringLiteral("MIDI")};
}

FootswitchMidiUSB::FootswitchMidiUSB(QObject *parent) : FootswitchBase(QStringLiteral("RTMIDI"), parent) {}

FootswitchMidiUSB::~FootswitchMidiUSB()
{
    stop_port_monitoring();
    receiving_.store(false);
    // Releasing the library's objects ends its input thread: no callback runs after this.
    connection_.reset();
    // After a successful open both pointers share one input, so it is destroyed only once the
    // second is released too. Doing this here keeps the atomics alive until the last callback has
    // ended.
    midi_handler_.reset();
}

void FootswitchMidiUSB::start()
{
    // Gives up this owner before the pause. After a close, connection_ still holds the old input
    // until the next open replaces or clears it.
    midi_handler_.reset();
    QThread::msleep(100);
    connect();
}

QList<FootswitchDevice> FootswitchMidiUSB::_discover_devices()
{
    // No list of supported footswitches exists, so "get_only_supported_footswitch" filters nothing.
    devices = discover_midi();
    if (Preferences::running().enable_bt_footswitch_scan())
        devices += discover_bt();
    return devices;
}

QString FootswitchMidiUSB::missing_module() const
{
    return missing_midi_module();
}

QList<FootswitchDevice> FootswitchMidiUSB::discover_midi()
{
    QList<FootswitchDevice> found;
    try {
        // Discovery uses an input of its own, released on leaving the block, so midi_handler_ and
        // connection_ stay as they are.
        const std::unique_ptr<MidiInput> input = make_midi_input();
        for (const QString &name : input_port_names(*input))
            found << device_for_port(name);
    } catch (const std::exception &e) {
        debug_print("MIDI discovery failed:", QString::fromUtf8(e.what()));
        // A failure half way through the listing also drops the ports already found.
        return {};
    }
    return found;
}

void FootswitchMidiUSB::_open_connection()
{
    try {
        midi_handler_ = make_midi_input();
        if (address.typeId() != QMetaType::QString)
            throw std::runtime_error("no MIDI input port stored");
        // The index is looked up at each open, because positions can shift as ports come and go;
        // the name must match in full.
        const qsizetype index = input_port_names(*midi_handler_).indexOf(address.toString());
        if (index < 0)
            throw std::runtime_error("no MIDI input port named " + address.toString().toStdString());
        // Both flags are set before the callback is registered and the port opened, so the very
        // first message already finds them in place.
        first_pending_.store(true);
        receiving_.store(true);
        midi_handler_->set_callback(&FootswitchMidiUSB::_process_midi, this);
        midi_handler_->open_port(unsigned(index));
        // Assigned only once the port is open. A throw before this reaches the catch, which clears
        // an earlier connection as well.
        connection_ = midi_handler_;
    } catch (const std::exception &e) {
        receiving_.store(false);
        connection_.reset();
        report_open_failure(QString::fromUtf8(e.what()));
        return;
    }
    // Counted before monitoring starts, so a posted answer that carries the previous count no
    // longer matches in check_ports.
    connections_.fetch_add(1);
    report_connected();
    start_port_monitoring();
}

void FootswitchMidiUSB::_close_connection()
{
    if (!connection_) {
        debug_print("not connected");
        return;
    }
    // The timer and the flag go off before the port closes, so a message that arrives during the
    // close is dropped.
    stop_port_monitoring();
    receiving_.store(false);
    connection_->close_port();
}

void FootswitchMidiUSB::start_port_monitoring()
{
    // The timer is created and connected once; a second connection would run the check twice per
    // tick. Calling start() on a running timer begins its interval again.
    if (!monitor_event_) {
        monitor_event_ = std::make_unique<QTimer>();
        monitor_event_->setInterval(1000);
        QObject::connect(monitor_event_.get(), &QTimer::timeout, this, &FootswitchMidiUSB::_monitor_ports);
    }
    monitor_event_->start();
}

void FootswitchMidiUSB::stop_port_monitoring()
{
    if (monitor_event_)
        monitor_event_->stop();
}

void FootswitchMidiUSB::_monitor_ports()
{
    if (midi_handler_)
        midi_handler_->request_port_names(&FootswitchMidiUSB::ports_listed, this);
    else
        check_ports(connections_.load(), {});
}

void FootswitchMidiUSB::ports_listed(const std::vector<std::string> &names, void *self)
{
    auto *backend = static_cast<FootswitchMidiUSB *>(self);
    const std::uint64_t connection = backend->connections_.load();
    QStringList listed;
    for (const std::string &name : names)
        listed << QString::fromStdString(name);
    // The lambda holds the names by value, so it does not need the caller's vector when it runs.
    post_to(backend, [backend, connection, listed] { backend->check_ports(connection, listed); });
}

void FootswitchMidiUSB::check_ports(std::uint64_t connection, const QStringList &names)
{
    // An answer about an earlier connection, or one that comes after the check stopped, is old.
    if (connection != connections_.load() || !monitor_event_ || !monitor_event_->isActive())
        return;
    if (names.contains(address.toString()))
        return;
    debug_print("Connected footswitch disconnected");
    _device_disconnected_handler();
}

void FootswitchMidiUSB::_device_disconnected_handler()
{
    disconnect();
}

void FootswitchMidiUSB::_process_midi(const MidiInput::Message &message, void *self)
{
    auto *backend = static_cast<FootswitchMidiUSB *>(self);
    if (!message.bytes || !backend->receiving_.load())
        return;
    // Reads and clears the mark in one step, so at most one message per open is dropped here. The
    // receiving_ test comes first, so a message refused there does not use up the mark.
    if (backend->first_pending_.exchange(false))
        return;
    try {
        if (const std::optional<ZeltoMidiMessage> decoded = process_midi_bytes_to_message(message.bytes, message.size))
            backend->post_message(*decoded, message.received);
    } catch (...) {
        // Nothing may leave the reading thread; the decoder does not throw, a failed post is lost.
    }
}

}  // namespace footswitch_rtmidi
