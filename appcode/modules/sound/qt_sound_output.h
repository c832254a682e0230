#pragma once
// The click sounds' output through Qt Multimedia: the inside of the module `zeltamar_sound.so`,
// also linked by the tests that check its formats.

#include "appcode/modules/sound_output.h"

#include <QAudioFormat>

#include <functional>
#include <span>
#include <vector>

// The click sounds are 32-bit float mono files at the native engine's rate.
inline constexpr int click_sound_rate = 48000;

// Our own rate as float or 16-bit first, mono before stereo, so a sound goes out unchanged or only
// narrowed; else the device's preferred format (with a sample type we can write).
QAudioFormat choose_output_format(const std::function<bool(const QAudioFormat &)> &supported, QAudioFormat preferred);

// Linear interpolation from one rate to another; the same rate gives the samples back unchanged.
std::vector<float> resample_linear(std::span<const float> samples, int from_rate, int to_rate);

// Mono float frames as `format`'s frames: every channel takes the sample, values beyond full scale
// are clipped. `out` holds frames.size() * format.bytesPerFrame() bytes. Allocates nothing.
void write_frames(std::span<const float> frames, const QAudioFormat &format, char *out) noexcept;

// One QAudioSink on a thread of its own, so a busy GUI thread delays no click. Each sound starts a
// fixed time after the moment it was due, so the spacing of the clicks holds even when the output's
// thread wakes late.
std::unique_ptr<ClickSoundOutput> make_qt_sound_output(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                                                       std::shared_ptr<ClickSoundOutput::Openings> openings);
