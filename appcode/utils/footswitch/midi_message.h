#pragma once
// The decoded MIDI message and the byte work of the decoder. Free of Qt, so the fuzz target builds
// it alone; process_midi_bytes_to_message (base.h) adds the program's output lines around it.

#include <cstddef>
#include <cstdint>
#include <string>

enum class MidiKind : std::uint8_t { note_on, note_off, control_change };

// "note_on", "note_off" or "control_change": the names the stored mappings and logs use.
const char *midi_kind_name(MidiKind kind) noexcept;

struct ZeltoMidiMessage
{
    int channel = 0;  // 0 to 15, the low four bits of the status byte
    MidiKind type = MidiKind::note_on;
    int note = 0;   // 0 to 127: the note, or the controller of a control change
    int value = 0;  // 0 to 127: the velocity or controller value; 0 for a two-byte message
    bool operator==(const ZeltoMidiMessage &) const = default;
};

// ZeltoMidiMessage(channel=0, type='note_on', note=60, value=100)
std::string to_text(const ZeltoMidiMessage &message);

struct MidiDecoding
{
    enum class Outcome : std::uint8_t {
        empty,      // no byte at all: nothing to say about it
        unhandled,  // another kind, a short message or a data byte with its top bit set
        message,
    };
    Outcome outcome = Outcome::empty;
    ZeltoMidiMessage message;  // meaningful for Outcome::message only
};

// Reads nothing beyond `size`; never throws.
MidiDecoding decode_midi_bytes(const std::uint8_t *bytes, std::size_t size) noexcept;

// [144, 60, 100]: the raw message as the debug output shows it.
std::string midi_byte_list(const std::uint8_t *bytes, std::size_t size);
// ['0xe0', '0x0', '0x40']: the bytes of an unhandled message as standard output shows them.
std::string midi_hex_list(const std::uint8_t *bytes, std::size_t size);
