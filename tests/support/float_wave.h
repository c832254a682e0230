#pragma once
// 32-bit float mono WAVE files at 48 kHz, the sound format the engines read, written for tests and
// benches.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include <vector>

inline bool write_float_wave(const QString &path, const std::vector<float> &samples)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    auto u32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        f.write(reinterpret_cast<const char *>(&v), 4);
    };
    auto u16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        f.write(reinterpret_cast<const char *>(&v), 2);
    };
    const quint32 data_bytes = quint32(samples.size()) * 4;
    f.write("RIFF");
    u32(4 + 24 + 8 + data_bytes);
    f.write("WAVE");
    f.write("fmt ");
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(32);
    f.write("data");
    u32(data_bytes);
    for (float s : samples) {
        s = qToLittleEndian(s);
        f.write(reinterpret_cast<const char *>(&s), 4);
    }
    return f.error() == QFileDevice::NoError;
}

// A file whose samples all hold `value`.
inline bool write_float_wave(const QString &path, float value, int samples = 64)
{
    return write_float_wave(path, std::vector<float>(std::size_t(samples), value));
}
