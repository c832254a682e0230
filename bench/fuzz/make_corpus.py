#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into corpus/<target>/: a few small, hand-made files each,
valid ones and ones each reader must refuse. Run from anywhere; the files are committed."""

import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wave(fmt_body, frames, extra=b""):
    data = b"".join(struct.pack("<f", s) for s in frames)
    return chunk(b"RIFF", b"WAVE" + chunk(b"fmt ", fmt_body) + extra + chunk(b"data", data))


def float_fmt(channels, rate=48000):
    return struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)


def wav_seeds():
    tick = [math.sin(i * 0.8) * (1 - i / 16) for i in range(16)]
    write("wav_reader_fuzz", "float_mono.wav", wave(float_fmt(1), tick))
    write("wav_reader_fuzz", "float_stereo.wav", wave(float_fmt(2), tick[:8] * 2))
    guid = struct.pack("<IHH", 3, 0x0000, 0x0010) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    extensible = struct.pack("<HHIIHHHHI", 0xFFFE, 1, 44100, 44100 * 4, 4, 32, 22, 32, 4) + guid
    write("wav_reader_fuzz", "extensible.wav", wave(extensible, tick[:6]))
    write("wav_reader_fuzz", "list_chunk.wav", wave(float_fmt(1), tick[:4], chunk(b"LIST", b"INFOpad")))
    pcm16 = struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16)
    write("wav_reader_fuzz", "pcm16.wav", chunk(b"RIFF", b"WAVE" + chunk(b"fmt ", pcm16) + chunk(b"data", b"\x01\x00" * 8)))
    whole = wave(float_fmt(1), tick)
    write("wav_reader_fuzz", "truncated.wav", whole[: len(whole) - 30])


def midi_seeds():
    for name, data in [("note_on", b"\x90\x3c\x64"), ("note_off", b"\x80\x3c\x00"), ("note_on_zero", b"\x99\x24\x00"),
                       ("control", b"\xb0\x40\x7f"), ("program", b"\xc3\x05"), ("sysex", b"\xf0\x7e\x7f\x06\x01\xf7"),
                       ("clock", b"\xf8"), ("data_only", b"\x3c\x64")]:
        write("midi_decoder_fuzz", name, data)


def mo(entries, big_endian=False):
    """A gettext catalogue of (original, translation) byte pairs, sorted as msgfmt sorts them."""
    entries = sorted(entries)
    order = ">" if big_endian else "<"
    count = len(entries)
    originals_at = 28
    translations_at = originals_at + count * 8
    text_at = translations_at + count * 8
    table_o, table_t, text = b"", b"", b""
    for original, _ in entries:
        table_o += struct.pack(order + "II", len(original), text_at + len(text))
        text += original + b"\0"
    for _, translation in entries:
        table_t += struct.pack(order + "II", len(translation), text_at + len(text))
        text += translation + b"\0"
    header = struct.pack(order + "IIIIIII", 0x950412DE, 0, count, originals_at, translations_at, 0, 0)
    return header + table_o + table_t + text


def mo_seeds():
    utf8 = b"Content-Type: text/plain; charset=UTF-8\n"
    write("mo_catalogue_fuzz", "polish.mo", mo([(b"", utf8), (b"Play", b"Graj"), (b"Tempo", b"Tempo"),
                                               (b"song\0songs", "piosenka\0piosenki\0piosenek".encode())]))
    write("mo_catalogue_fuzz", "german_big_endian.mo",
          mo([(b"", utf8), (b"Pause", b"Pause"), (b"Lock screen", "Bildschirm sperren".encode())], big_endian=True))
    write("mo_catalogue_fuzz", "context.mo", mo([(b"", utf8), (b"menu\x04Open", "Otwórz".encode()), (b"Open", b"Offen")]))
    write("mo_catalogue_fuzz", "latin1.mo",
          mo([(b"", b"Content-Type: text/plain; charset=ISO-8859-1\n"), (b"Back", "Zurück".encode("latin-1"))]))
    write("mo_catalogue_fuzz", "no_header.mo", mo([(b"Stop", b"Stopp")]))
    bad = bytearray(mo([(b"", utf8), (b"Play", b"Graj")]))
    bad[12:16] = struct.pack("<I", 4000)  # the originals' table lies past the end
    write("mo_catalogue_fuzz", "table_outside.mo", bytes(bad))


def base64_zlib_seeds():
    image = bytes(range(0, 48, 3))
    b64 = base64.b64encode(image)
    write("base64_zlib_fuzz", "base64.txt", b64)
    write("base64_zlib_fuzz", "base64_lines.txt", b64[:8] + b"\r\n" + b64[8:] + b"\n")
    write("base64_zlib_fuzz", "stream_of_base64.z", zlib.compress(b"data:image/png;base64," + b64))
    write("base64_zlib_fuzz", "stream_of_text.z", zlib.compress("Zażółć gęślą jaźń — Grüße".encode()))
    write("base64_zlib_fuzz", "stream_truncated.z", zlib.compress(b"abcabcabcabcabc" * 4)[:-5])
    write("base64_zlib_fuzz", "padding.txt", b"QQ==")


def backup_seeds():
    songs = [{"id": 1, "name": "Opener", "is_cover": False, "favorite": True, "tempo_normal": 128, "tempo_concert": 132,
              "count_to": 4, "division": 4, "click_order": [3, 1, 1, 1]},
             {"id": 2, "name": "Ballad", "tempo_normal": 68, "tempo_concert": 70, "count_to": 3, "division": 8,
              "click_order": [2, 1, 1]}]
    playlists = [{"id": 1, "name": "Friday", "description": "club", "image": "", "song_order": [2, 1]}]
    settings = {"lang": "PL", "auto_sync": False}
    write("backup_restore_fuzz", "document.json",
          json.dumps({"backup": {"settings": settings, "songs": songs, "playlists": playlists}}))
    write("backup_restore_fuzz", "inner.json", json.dumps({"songs": songs[:1], "playlists": []}))
    write("backup_restore_fuzz", "empty.json", json.dumps({"backup": {"songs": [], "playlists": []}}))
    twice = [dict(songs[0]), dict(songs[0], id=5)]
    write("backup_restore_fuzz", "name_twice.json", json.dumps({"songs": twice, "playlists": []}))
    write("backup_restore_fuzz", "unknown_song.json",
          json.dumps({"songs": songs, "playlists": [dict(playlists[0], song_order=[9])]}))


if __name__ == "__main__":
    wav_seeds()
    midi_seeds()
    mo_seeds()
    base64_zlib_seeds()
    backup_seeds()
