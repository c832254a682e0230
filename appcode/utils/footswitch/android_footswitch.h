#pragma once
// The Android back-end, over the application's own MIDI bridge. The bridge is Android code that
// cannot be built here: this side talks to it through the small interface below, which the
// Android build implements over JNI and tests implement with a fake.

#include "appcode/utils/footswitch/base.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>

namespace footswitch_android {

// What the bridge calls back, on a thread of its own.
class MidiBridgeReceiver
{
public:
    virtual ~MidiBridgeReceiver() = default;
    virtual void onMidiMessageReceived(const QByteArray &message) = 0;
    virtual void onMidiDeviceConnected(const QString &name) = 0;
    virtual void onMidiDeviceDisconnected(const QString &name) = 0;
};

// The bridge's operations as the back-end uses them. Any may throw std::exception.
class MIDIBridge
{
public:
    virtual ~MIDIBridge() = default;
    // One map per device, with "name", "inputs" and "outputs", in listing order.
    virtual QVariantList discoverDevices() = 0;
    // The receiver given last gets the messages and notices; null removes it.
    virtual void setCallback(std::shared_ptr<MidiBridgeReceiver> receiver) = 0;
    // True when the device of that name is open and its messages will be delivered.
    virtual bool openMidiDevice(const QString &name) = 0;
    virtual void closeMidiDevice() = 0;
};

// getInstance of the bridge: the Android build installs it, tests install a fake. The flag is
// false for a scan and the debug flag for an open. Without one, every use fails.
using BridgeInstance = std::function<MIDIBridge *(bool flag)>;
void set_bridge_instance(BridgeInstance instance);
MIDIBridge *get_bridge_instance(bool flag);  // throws std::runtime_error without a bridge

class FootswitchMidiUSB;

// The receiver a back-end registers: it forwards to its back-end until that one lets go of it, and
// from then on ignores what the bridge still delivers.
class MidiListener : public MidiBridgeReceiver
{
public:
    explicit MidiListener(FootswitchMidiUSB *backend) : backend_(backend) {}
    void onMidiMessageReceived(const QByteArray &message) override;
    void onMidiDeviceConnected(const QString &name) override;
    void onMidiDeviceDisconnected(const QString &name) override;
    // GUI thread: after this returns no callback reaches the back-end.
    void detach();

private:
    std::mutex mutex_;
    FootswitchMidiUSB *backend_;
};

class FootswitchMidiUSB : public FootswitchBase
{
    Q_OBJECT
public:
    explicit FootswitchMidiUSB(bool debug = false, QObject *parent = nullptr);
    ~FootswitchMidiUSB() override;

    void start() override;

    QList<FootswitchDevice> devices;
    QList<FootswitchDevice> discover_midi();

    bool connection() const { return connection_; }
    MIDIBridge *midi_handler() const { return midi_handler_; }
    const std::shared_ptr<MidiListener> &callback_class() const { return callback_class_; }

    // Bridge thread: decode, stamp, post.
    void _process_midi(const QByteArray &message);
    void _device_connected_handler(const QString &) {}
    // GUI thread: closes when the named device is the open one.
    void _device_disconnected_handler(const QString &name);

protected:
    QList<FootswitchDevice> _discover_devices() override;
    void _open_connection() override;
    void _close_connection() override;
    bool has_connection() const override { return connection_; }
    // What the bridge delivered before a close arrives after it: ignored.
    bool takes_messages() const override { return connection_; }

private:
    void let_go_of_listener();

    bool debug_;
    bool connection_ = false;
    MIDIBridge *midi_handler_ = nullptr;
    std::shared_ptr<MidiListener> callback_class_;
};

}  // namespace footswitch_android
