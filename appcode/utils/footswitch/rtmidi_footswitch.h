#pragma once
// The desktop back-end (every platform but Android and iOS) on the input ports of RtMidi: lists
// them as devices, opens the stored one by its full name, decodes its messages on the input's
// reading thread and hands them to the GUI thread, checks every second that the port still exists,
// and closes it.

#include "appcode/modules/midi_input.h"
#include "appcode/utils/footswitch/base.h"

#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace footswitch_rtmidi {

// A new input object on the library's default interface, or on its JACK interface where the
// default cannot start (no ALSA sequencer, as on many servers). The library is in a module loaded
// at the first call. Throws the library's error when neither starts, or the reason the module
// cannot be loaded.
std::unique_ptr<MidiInput> make_midi_input();
// Replaces the maker above (tests use one the library refuses); an empty function restores it.
using MidiInputMaker = std::function<std::unique_ptr<MidiInput>()>;
void set_midi_input_maker(MidiInputMaker maker);
// The input ports' full names, in the library's order.
QStringList input_port_names(MidiInput &input);
// The device record of one port: the label is the name up to its first ":".
FootswitchDevice device_for_port(const QString &port_name);

class FootswitchMidiUSB : public FootswitchBase
{
    Q_OBJECT
public:
    explicit FootswitchMidiUSB(QObject *parent = nullptr);
    ~FootswitchMidiUSB() override;

    // Waits 0.1 s on the calling thread, then connects to the stored port.
    void start() override;

    // The last discovery's result.
    QList<FootswitchDevice> devices;
    // Lists nothing, with a debug line, when the library cannot start.
    QList<FootswitchDevice> discover_midi();
    // There is no Bluetooth scan on the desktop.
    QList<FootswitchDevice> discover_bt() { return {}; }
    // zeltamar_midi.so when it cannot be loaded (and no other input stands in for it).
    QString missing_module() const override;

    // The port check: null until first scheduled, then kept, stopped, after a close.
    QTimer *monitor_event() const { return monitor_event_.get(); }
    void start_port_monitoring();
    void stop_port_monitoring();
    // Asks the connection's input for its ports without waiting; the answer is checked on this
    // object's thread. An input whose process has ended lists none: its port is gone.
    void _monitor_ports();
    void _device_connected_handler() {}
    void _device_disconnected_handler();

    // The input's callback, on its reading thread (never the library's own): decode and post the
    // message with its arrival time. Touches nothing of the program but this object's two flags
    // and its queue.
    static void _process_midi(const MidiInput::Message &message, void *self);

protected:
    QList<FootswitchDevice> _discover_devices() override;
    void _open_connection() override;
    void _close_connection() override;
    bool has_connection() const override { return connection_ != nullptr; }

private:
    static void ports_listed(const std::vector<std::string> &names, void *self);
    void check_ports(std::uint64_t connection, const QStringList &names);

    std::shared_ptr<MidiInput> midi_handler_;  // the input object of the current attempt
    std::shared_ptr<MidiInput> connection_;    // the opened input; kept, closed, after a close
    std::unique_ptr<QTimer> monitor_event_;
    // The library stamps the first message after an open with no time since the one before; it is
    // the only message dropped. Later ones pass whatever their time, so a release that arrives in
    // the same instant as its press is never lost.
    std::atomic<bool> first_pending_{true};
    // Off from the close on: a callback already under way drops its message.
    std::atomic<bool> receiving_{false};
    // Successful opens so far: a listing tells which connection it was asked for.
    std::atomic<std::uint64_t> connections_{0};
};

}  // namespace footswitch_rtmidi
