/*
 * Turns raw MIDI bytes into a channel, kind, note and value, and renders messages and bytes as
 * text. The decoder moves its result from empty to unhandled to message as the checks pass, so
 * every early return already carries the right outcome. The functions that return strings may
 * allocate and so can throw; the decoder does not.
 */
#include "appcode/utils/footswitch/midi_message.h"

#include <cstdio>

const char *midi_kind_name(MidiKind kind) noexcept
{
    switch (kind) {
    case MidiKind::note_on:
        return "note_on";
    case MidiKind::note_off:
        return "note_off";
    case MidiKind::control_change:
        return "control_change";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return "note_on";
}

std::string to_text(const ZeltoMidiMessage &message)
{
    return "ZeltoMidiMessage(channel=" + std::to_string(message.channel) + ", type='" + midi_kind_name(message.type)
           + "', note=" + std::to_string(message.note) + ", value=" + std::to_string(message.value) + ")";
}

MidiDecoding decode_midi_bytes(const std::uint8_t *bytes, std::size_t size) noexcept
{
    MidiDecoding result;
    if (size == 0 || !bytes)
        return result;
    result.outcome = MidiDecoding::Outcome::unhandled;
    const std::uint8_t status = bytes[0];
    MidiKind kind;
    // The high four bits give the kind and the low four the channel: 0x93 is a note_on on channel
    // 3.
    switch (status & 0xF0) {
    case 0x90:
        kind = MidiKind::note_on;
        break;
    case 0x80:
        kind = MidiKind::note_off;
        break;
    case 0xB0:
        kind = MidiKind::control_change;
        break;
    default:
        return result;
    }
    // A handled kind needs its note byte; a data byte with the top bit set is no data byte.
    if (size < 2 || (bytes[1] & 0x80) || (size > 2 && (bytes[2] & 0x80)))
        return result;
    result.outcome = MidiDecoding::Outcome::message;
    result.message.channel = status & 0x0F;
    result.message.type = kind;
    result.message.note = bytes[1];
    // The bytes 144, 60 give note 60 with value 0; bytes after the third are ignored.
    result.message.value = size > 2 ? bytes[2] : 0;
    return result;
}

std::string midi_byte_list(const std::uint8_t *bytes, std::size_t size)
{
    std::string text = "[";
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ", ";
        text += std::to_string(bytes[i]);
    }
    return text + "]";
}

std::string midi_hex_list(const std::uint8_t *bytes, std::size_t size)
{
    std::string text = "[";
    // The longest entry is '0xff' with its quotes: six characters and the terminator fit in eight.
    char hex[8];
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ", ";
        std::snprintf(hex, sizeof hex, "'0x%x'", unsigned(bytes[i]));
        text += hex;
    }
    return text + "]";
}
