// libFuzzer target for the MIDI decoder: any bytes, as a MIDI library or the Android bridge could
// hand them over. A decoded message must keep the record's ranges and agree with its bytes.

#include "appcode/utils/footswitch/midi_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MidiDecoding decoded = decode_midi_bytes(data, size);
    switch (decoded.outcome) {
    case MidiDecoding::Outcome::empty:
        if (size != 0)
            __builtin_trap();
        break;
    case MidiDecoding::Outcome::unhandled:
        (void)midi_hex_list(data, size);
        break;
    case MidiDecoding::Outcome::message: {
        const ZeltoMidiMessage &m = decoded.message;
        if (size < 2 || m.channel != (data[0] & 0x0F) || m.note != data[1] || m.note > 127 || m.value > 127
            || m.value != (size > 2 ? data[2] : 0))
            __builtin_trap();
        (void)to_text(m);
        (void)midi_byte_list(data, size);
        break;
    }
    }
    return 0;
}
