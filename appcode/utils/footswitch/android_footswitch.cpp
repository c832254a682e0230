/*
 * Links a footswitch to the program through a MIDI bridge supplied by an installed function. Each
 * open registers a fresh listener with the bridge; incoming bytes pass through it, under its
 * mutex, to the back-end, which decodes and posts them. A reported disconnection is posted to the
 * back-end instead of handled on the spot. Closing, reopening and destruction detach the listener,
 * so one still held by the bridge no longer reaches the back-end.
 */
#include "appcode/utils/footswitch/android_footswitch.h"

#include "appcode/log/log.h"
#include "appcode/threads/handoff.h"
#include "appcode/utils/misc.h"

#include <QThread>

#include <exception>
#include <stdexcept>

namespace footswitch_android {

namespace {

BridgeInstance &bridge_instance_slot()
{
    static BridgeInstance instance;
    return instance;
}

// The listener registered with the bridge last, by any back-end of this process (GUI thread).
std::weak_ptr<MidiListener> &registered_listener()
{
    // Weak, so this record does not keep a listener alive.
    static std::weak_ptr<MidiListener> listener;
    return listener;
}

QString byte_list(const QByteArray &message)
{
    return QString::fromStdString(
        midi_byte_list(reinterpret_cast<const std::uint8_t *>(message.constData()), std::size_t(message.size())));
}

}  // namespace

void set_bridge_instance(BridgeInstance instance)
{
    bridge_instance_slot() = std::move(instance);
}

MIDIBridge *get_bridge_instance(bool flag)
{
    // A missing function and a null answer end in the same exception, so callers need no null
    // test.
    MIDIBridge *bridge = bridge_instance_slot() ? bridge_instance_slot()(flag) : nullptr;
    if (!bridge)
        throw std::runtime_error("MIDIBridge is not available");
    return bridge;
}

// ---- MidiListener ----------------------------------------------------------------------------------

void MidiListener::onMidiMessageReceived(const QByteArray &message)
{
    debug_print("Received midi from android", byte_list(message));
    // Held while the message is processed: detach() waits for it to finish, and once detach() has
    // returned no further message reaches the back-end.
    std::lock_guard lock(mutex_);
    if (backend_)
        backend_->_process_midi(message);
}

void MidiListener::onMidiDeviceConnected(const QString &name)
{
    debug_print("Device connected:", name);
}

void MidiListener::onMidiDeviceDisconnected(const QString &name)
{
    debug_print("Device disconnected:", name);
    std::lock_guard lock(mutex_);
    if (backend_) {
        // The close and its indicator change belong to the GUI thread.
        FootswitchMidiUSB *backend = backend_;
        // The lambda carries its own copy of the name because it runs after this call may have
        // returned.
        post_to(backend, [backend, name] { backend->_device_disconnected_handler(name); });
    }
}

void MidiListener::detach()
{
    std::lock_guard lock(mutex_);
    backend_ = nullptr;
}

// ---- FootswitchMidiUSB -----------------------------------------------------------------------------

FootswitchMidiUSB::FootswitchMidiUSB(bool debug, QObject *parent)
    : FootswitchBase(QStringLiteral("BASE"), parent), debug_(debug)
{
}

FootswitchMidiUSB::~FootswitchMidiUSB()
{
    // The bridge may still share the listener after this object is gone, so its pointer back must
    // be cleared first.
    let_go_of_listener();
}

void FootswitchMidiUSB::let_go_of_listener()
{
    if (!callback_class_)
        return;
    // Detaching comes before the bridge is asked for anything, so messages stop even if
    // deregistering fails.
    callback_class_->detach();
    // Only our own registration is taken back: a newer back-end's listener stays.
    if (registered_listener().lock() == callback_class_) {
        try {
            get_bridge_instance(false)->setCallback(nullptr);
        } catch (const std::exception &e) {
            // Caught here because the destructor also takes this path, and an exception leaving it
            // would end the process.
            debug_print("cannot deregister from the MIDI bridge:", QString::fromUtf8(e.what()));
        }
        registered_listener().reset();
    }
}

void FootswitchMidiUSB::start()
{
    midi_handler_ = nullptr;
    // Blocks the calling thread for 100 ms before connecting.
    QThread::msleep(100);
    connect();
}

QList<FootswitchDevice> FootswitchMidiUSB::_discover_devices()
{
    // No Bluetooth scan and no list of supported footswitches exist: both preferences leave the
    // list as the bridge gives it.
    devices = discover_midi();
    return devices;
}

QList<FootswitchDevice> FootswitchMidiUSB::discover_midi()
{
    QList<FootswitchDevice> found;
    try {
        const QVariantList maps = get_bridge_instance(false)->discoverDevices();
        for (const QVariant &entry : maps) {
            const QVariantMap device = entry.toMap();
            const QString name = device.value(QStringLiteral("name")).toString();
            // A device "Pedal" with inputs 1 and outputs 2 is shown as "Pedal (1, 2)", with the
            // plain name kept beside it.
            found << FootswitchDevice{name + QStringLiteral(" (") + device.value(QStringLiteral("inputs")).toString()
                                          + QStringLiteral(", ") + device.value(QStringLiteral("outputs")).toString()
                                          + QStringLiteral(")"),
                                      name, QStringLiteral("MIDI")};
        }
    } catch (const std::exception &e) {
        debug_print("MIDI discovery failed:", QString::fromUtf8(e.what()));
        // A failure partway through drops the devices already found: the result is the whole list
        // or none.
        return {};
    }
    return found;
}

void FootswitchMidiUSB::_open_connection()
{
    try {
        // Must precede the next line, which replaces the pointer: the old listener would otherwise
        // keep pointing at this back-end without a way to detach it.
        let_go_of_listener();
        callback_class_ = std::make_shared<MidiListener>(this);
        midi_handler_ = get_bridge_instance(debug_);
        // The receiver is in place before the device opens.
        midi_handler_->setCallback(callback_class_);
        registered_listener() = callback_class_;
        connection_ = midi_handler_->openMidiDevice(address.toString());
        // A refused open joins the exceptions of the bridge, so both are reported in one place.
        if (!connection_)
            throw std::runtime_error("No device connected");
    } catch (const std::exception &e) {
        connection_ = false;
        report_open_failure(QString::fromUtf8(e.what()));
        return;
    }
    report_connected();
}

void FootswitchMidiUSB::_close_connection()
{
    // Without an open connection midi_handler_ may be null, so nothing below may run.
    if (!connection_)
        return;
    midi_handler_->closeMidiDevice();
    let_go_of_listener();
    midi_handler_ = nullptr;
    connection_ = false;
    connected = false;
}

void FootswitchMidiUSB::_process_midi(const QByteArray &message)
{
    // Taken before decoding, so the time spent on that does not shift the message's time.
    const Clock::time_point received = Clock::now();
    const auto decoded = process_midi_bytes_to_message(reinterpret_cast<const std::uint8_t *>(message.constData()),
                                                       std::size_t(message.size()));
    // Bytes that do not decode to a message are dropped.
    if (decoded)
        post_message(*decoded, received);
}

void FootswitchMidiUSB::_device_disconnected_handler(const QString &name)
{
    // Other devices' disconnections are ignored. An unset address reads as an empty text, which
    // would match an empty name without the validity test.
    if (name == address.toString() && address.isValid())
        disconnect();
}

}  // namespace footswitch_android
