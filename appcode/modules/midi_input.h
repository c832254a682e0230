#pragma once
// A MIDI input port (RtMidi's), made by the module `zeltamar_midi.so`: the desktop footswitch lists
// the ports, opens one and hears its messages through it. The library itself runs in a small
// process of the input's own (`zeltamar_midi_input`, beside the module), so that a fault of the
// library or of its sound server (JACK freeing a client under it, an abort, a crash) ends only that
// process; the program hears the end as the port gone. Errors come as std::runtime_error with the
// MIDI library's own message.

#include "appcode/modules/module_loader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MidiInput
{
public:
    // One message as it arrived: its bytes, the time since the one before as the library measures
    // it, and when it reached the library's callback on the steady (monotonic) clock, which every
    // process of the machine shares.
    struct Message
    {
        const std::uint8_t *bytes = nullptr;
        std::size_t size = 0;
        double delta = 0;
        std::chrono::steady_clock::time_point received;
    };
    // Called on the input's reading thread (an ordinary one, not the library's), one message at a
    // time, in the order they arrived.
    using Callback = void (*)(const Message &message, void *user);
    // Called with the names of a listing asked for by request_port_names(): on the reading thread,
    // or at once on the asking thread when the input's process has ended, with no names.
    using Listed = void (*)(const std::vector<std::string> &names, void *user);

    virtual ~MidiInput() = default;  // ends the input; no callback runs after it, none is waited for
    // A listing of the input ports now, in the library's order; waits a bounded time for it and
    // throws when the input's process does not answer or has ended.
    virtual unsigned int port_count() = 0;
    // A name of the last listing.
    virtual std::string port_name(unsigned int index) = 0;
    virtual void set_callback(Callback callback, void *user) = 0;
    // Waits a bounded time for the library's answer; throws its error.
    virtual void open_port(unsigned int index) = 0;
    // At once, without waiting: no callback runs after it, and the input's process ends.
    virtual void close_port() = 0;
    // A listing without waiting: `listed` gets it later.
    virtual void request_port_names(Listed listed, void *user) = 0;
};

struct MidiModuleTable
{
    static constexpr const char *file_name = "zeltamar_midi.so";
    static constexpr std::uint32_t current_version = 2;

    enum class Interface : std::uint32_t { Default, Jack };

    program_modules::TableHead head;
    // A new input on the interface, in a process of its own; waits a bounded time for it to start and
    // throws when the interface cannot start.
    MidiInput *(*create)(Interface interface);
};
