// RtMidi's input behind the program's MidiInput: the module's one exported function returns its table.

#include "appcode/modules/midi_input.h"

#include <rtmidi/RtMidi.h>

#include <QtGlobal>

#include <stdexcept>

namespace {

// The library's own error, as the standard type the program catches.
template <typename F>
auto translated(F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const RtMidiError &e) {
        throw std::runtime_error(e.getMessage());
    }
}

class RtMidiInput final : public MidiInput
{
public:
    explicit RtMidiInput(MidiModuleTable::Interface interface)
        : input_(translated([interface] {
              return interface == MidiModuleTable::Interface::Jack ? std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK)
                                                                   : std::make_unique<RtMidiIn>();
          }))
    {
    }
    unsigned int port_count() override
    {
        return translated([this] { return input_->getPortCount(); });
    }
    std::string port_name(unsigned int index) override
    {
        return translated([this, index] { return input_->getPortName(index); });
    }
    void set_callback(Callback callback, void *user) override
    {
        translated([this, callback, user] { input_->setCallback(callback, user); });
    }
    void open_port(unsigned int index) override
    {
        translated([this, index] { input_->openPort(index); });
    }
    void close_port() override
    {
        translated([this] { input_->closePort(); });
    }

private:
    std::unique_ptr<RtMidiIn> input_;
};

MidiInput *create(MidiModuleTable::Interface interface)
{
    return new RtMidiInput(interface);
}

const MidiModuleTable table{{MidiModuleTable::current_version, sizeof(MidiModuleTable)}, &create};

}  // namespace

extern "C" Q_DECL_EXPORT const program_modules::TableHead *zeltamar_module_table()
{
    return &table.head;
}
