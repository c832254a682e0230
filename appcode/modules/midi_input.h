#pragma once
// A MIDI input port (RtMidi's), made by the module `zeltamar_midi.so`: the desktop footswitch lists
// the ports, opens one and hears its messages through it. Errors come as std::runtime_error with the
// MIDI library's own message.

#include "appcode/modules/module_loader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MidiInput
{
public:
    // Called on the library's input thread with the message's bytes.
    using Callback = void (*)(double delta, std::vector<unsigned char> *message, void *user);

    virtual ~MidiInput() = default;  // closes the port; no callback runs after it
    virtual unsigned int port_count() = 0;
    virtual std::string port_name(unsigned int index) = 0;
    virtual void set_callback(Callback callback, void *user) = 0;
    virtual void open_port(unsigned int index) = 0;
    virtual void close_port() = 0;
};

struct MidiModuleTable
{
    static constexpr const char *file_name = "zeltamar_midi.so";
    static constexpr std::uint32_t current_version = 1;

    enum class Interface : std::uint32_t { Default, Jack };

    program_modules::TableHead head;
    // A new input on the interface; throws when the interface cannot start.
    MidiInput *(*create)(Interface interface);
};
