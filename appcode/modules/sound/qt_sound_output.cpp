#include "appcode/modules/sound/qt_sound_output.h"

#include "appcode/threads/handoff.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

using Clock = ClickSoundOutput::Clock;
using namespace std::chrono_literals;

// ---- formats -------------------------------------------------------------------------------------

QAudioFormat choose_output_format(const std::function<bool(const QAudioFormat &)> &supported, QAudioFormat preferred)
{
    for (int channels : {1, 2}) {
        for (QAudioFormat::SampleFormat sample : {QAudioFormat::Float, QAudioFormat::Int16}) {
            QAudioFormat format;
            format.setSampleRate(click_sound_rate);
            format.setChannelCount(channels);
            format.setSampleFormat(sample);
            if (supported(format))
                return format;
        }
    }
    if (preferred.sampleFormat() == QAudioFormat::Unknown)
        preferred.setSampleFormat(QAudioFormat::Int16);
    return preferred;
}

std::vector<float> resample_linear(std::span<const float> samples, int from_rate, int to_rate)
{
    if (from_rate == to_rate || samples.empty() || from_rate <= 0 || to_rate <= 0)
        return {samples.begin(), samples.end()};
    const double step = double(from_rate) / to_rate;
    const auto count = std::size_t(std::ceil(double(samples.size()) * to_rate / from_rate));
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = double(i) * step;
        const auto left = std::size_t(position);
        const float right = left + 1 < samples.size() ? samples[left + 1] : 0.0f;  // the sound ends in silence
        const auto fraction = float(position - double(left));
        out[i] = samples[left] + (right - samples[left]) * fraction;
    }
    return out;
}

namespace {
template <typename T>
T scaled(float sample, double full_scale) noexcept
{
    const double clipped = std::clamp(double(sample), -1.0, 1.0);
    return T(std::lround(clipped * full_scale));
}
}  // namespace

void write_frames(std::span<const float> frames, const QAudioFormat &format, char *out) noexcept
{
    const int channels = format.channelCount();
    const auto width = std::size_t(format.bytesPerSample());
    for (const float sample : frames) {
        char bytes[4] = {};  // an unknown sample type goes out as silence of its width
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8: {
            const auto value = std::uint8_t(128 + scaled<int>(sample, 127.0));
            std::memcpy(bytes, &value, sizeof value);
            break;
        }
        case QAudioFormat::Int16: {
            const auto value = scaled<std::int16_t>(sample, 32767.0);
            std::memcpy(bytes, &value, sizeof value);
            break;
        }
        case QAudioFormat::Int32: {
            const auto value = scaled<std::int32_t>(sample, 2147483647.0);
            std::memcpy(bytes, &value, sizeof value);
            break;
        }
        case QAudioFormat::Float: {
            const float value = std::clamp(sample, -1.0f, 1.0f);
            std::memcpy(bytes, &value, sizeof value);
            break;
        }
        default:
            break;
        }
        for (int c = 0; c < channels; ++c) {
            std::memcpy(out, bytes, std::min(width, sizeof bytes));
            out += width;
        }
    }
}

// ---- the output, on its own thread ---------------------------------------------------------------

namespace {
QAudioFormat output_format(const QAudioDevice &device)
{
    return choose_output_format([&device](const QAudioFormat &f) { return device.isFormatSupported(f); },
                                device.preferredFormat());
}

constexpr auto tick_interval = 10ms;
// Asked of the device; a longer buffer rides out a busy machine, the fixed delay covers it.
constexpr auto wanted_buffer = 60ms;
// A click whose sink cannot start is tried again for this long, on the default device as it is
// then, before the player says there is no output. Qt Multimedia (6.4, PulseAudio) tries to reach
// a sound server that went away once, three seconds after the loss, and until then keeps the old
// device list, whose device refuses a sink, and announces no change of it: a musician who restarts
// the server and presses play before that is heard once the connection is made.
constexpr auto settle_deadline = 4s;
constexpr auto settle_retry = 50ms;
// What a sink may still hold of a stream after the stream's own buffer has gone to it.
constexpr auto linger = 250ms;
constexpr std::size_t once_slot = ClickSoundOutput::once_slot;
constexpr std::size_t clock_readings = 8;  // ticks the output's clock is judged over
constexpr std::size_t clock_readings_to_place = 2;

class SoundOutput : public QObject
{
public:
    SoundOutput(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                std::shared_ptr<ClickSoundOutput::Openings> openings)
        : requests_(std::move(requests)), openings_(std::move(openings))
    {
        tick_.setParent(this);  // moves to the output's thread with it
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(tick_interval);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
        settle_.setParent(this);
        settle_.setInterval(settle_retry);
        QObject::connect(&settle_, &QTimer::timeout, this, [this] { open_settled(); });
    }
    ~SoundOutput() override { close(); }

    void set_sound(std::size_t slot, std::vector<float> samples)
    {
        stop_voices_of(slot);
        sources_[slot] = std::move(samples);
        sounds_[slot] = sink_ ? resample_linear(sources_[slot], click_sound_rate, format_.sampleRate())
                              : std::vector<float>{};
    }

    // `opening`: the number the player gave this request, answered once the device plays or fails.
    void open(const QAudioDevice &device, const QAudioFormat &format, std::uint64_t opening)
    {
        unanswered_ = opening;
        settle_.stop();
        if (sink_) {
            if (playing())
                answer();
            return;
        }
        if (start_sink(device, format))
            return;
        if (!running_) {
            fail();  // a sound played once is heard now or not at all
            return;
        }
        settle_until_ = Clock::now() + settle_deadline;
        settle_.start();
    }

    // A sink on `device`, started with silence; false when it cannot start.
    bool start_sink(const QAudioDevice &device, const QAudioFormat &format)
    {
        auto sink = std::make_unique<QAudioSink>(device, format);
        sink->setBufferSize(qsizetype(format.bytesForDuration(std::chrono::microseconds(wanted_buffer).count())));
        io_ = sink->start();
        if (!io_ || sink->error() != QAudio::NoError) {
            io_ = nullptr;
            return false;
        }
        sink_ = std::move(sink);
        format_ = format;
        const qsizetype buffer_frames = format_.framesForBytes(sink_->bufferSize());
        buffer_frames_ = buffer_frames;
        mix_.assign(std::size_t(std::max<qsizetype>(buffer_frames, 1)), 0.0f);
        bytes_.resize(qsizetype(mix_.size()) * format_.bytesPerFrame());
        // A sound placed at a tick must lie beyond what is queued and what the sink took ahead of
        // playing (at most another buffer), and the request may have waited a tick or two.
        delay_ = 2 * std::chrono::microseconds(format_.durationForFrames(buffer_frames)) + 2 * tick_interval;
        linger_frames_ = format_.framesForDuration(std::chrono::microseconds(linger).count());
        last_click_ = -1;
        for (std::size_t slot = 0; slot < sources_.size(); ++slot)
            sounds_[slot] = resample_linear(sources_[slot], click_sound_rate, format_.sampleRate());
        written_ = 0;
        taken_ = 0;
        once_heard_at_ = 0;
        readings_ = 0;
        started_ = false;
        last_played_us_ = 0;
        opened_at_ = Clock::now();
        // Silence first: the stream starts once its buffer is full.
        render(format_.framesForBytes(sink_->bytesFree()));
        tick_.start();
        return true;
    }

    // The click's opening tried again while it may still come; past the deadline it could not be
    // had (stays silent; the next start tries again).
    void open_settled()
    {
        if (sink_ || !running_) {
            settle_.stop();
            return;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull() && start_sink(device, output_format(device))) {
            settle_.stop();
            return;
        }
        if (Clock::now() >= settle_until_) {
            settle_.stop();
            fail();
        }
    }

    void fail()
    {
        openings_->failed.store(unanswered_);
        answer();
    }

    // `at`: when the engine started or stopped. Requests due before a stop belong to the stopped run
    // and are skipped, however late they are taken; a new run's first requests may come before this.
    void set_running(bool running, Clock::time_point at)
    {
        running_ = running;
        if (running)
            return;
        if (settle_.isActive()) {
            settle_.stop();
            answer();  // the opening is not wanted any more
        }
        // No click sounds after a stop, as with the native engine; a sound played once goes on.
        skip_before_ = at;
        last_click_ = -1;
        for (std::size_t slot = 1; slot < sounds_.size(); ++slot)
            stop_voices_of(slot);
        close_when_idle();
    }

    void play_now(std::size_t slot)
    {
        if (sink_ && !sounds_[slot].empty())
            start_voice(slot, written_);
        close_when_idle();
    }

private:
    struct Voice
    {
        const std::vector<float> *sound = nullptr;
        std::size_t slot = 0;
        qint64 start = 0;  // frame of the output where the sound begins
    };

    void tick()
    {
        if (!sink_)
            return;
        if (gone()) {
            // Nothing will play; the next start tries again.
            openings_->lost.store(unanswered_);
            close();
            return;
        }
        const int frame_bytes = format_.bytesPerFrame();
        const qint64 free_frames = sink_->bytesFree() / frame_bytes;
        const qint64 queued = std::max<qint64>(0, sink_->bufferSize() / frame_bytes - free_frames);
        const Clock::time_point now = Clock::now();
        taken_ = written_ - queued;
        const qint64 played_us = sink_->processedUSecs();
        if (!started_ && taken_ > buffer_frames_ && played_us > last_played_us_) {
            // The device plays: it has taken more than a buffer (a sleeping one takes at most
            // that) and its time moves. What the sink reported before (the first fill counted as
            // played, a clock standing still while suspended) says nothing of where it plays, so
            // the clock is judged afresh.
            started_ = true;
            readings_ = 0;
        }
        last_played_us_ = played_us;
        if (started_)
            read_clock(now, played_us);
        if (playing())
            answer();
        // Until the device plays and its clock is read over a few ticks, requests wait.
        if (playing()) {
            ClickSoundOutput::PlayRequest request;
            while (requests_->try_pop(request))
                if (request.strength > 0 && std::size_t(request.strength) < sounds_.size() && request.due >= skip_before_)
                    place(std::size_t(request.strength), request.due);
        }
        render(free_frames);
        close_when_idle();
    }

    bool playing() const { return started_ && readings_ >= clock_readings_to_place; }
    // The sink can play no more: it could not open, or its device or sound server went away under
    // it (a stream that only ran dry is idle, with no error).
    bool gone() const
    {
        const QAudio::Error error = sink_->error();
        return error == QAudio::OpenError || error == QAudio::FatalError
               || (error == QAudio::IOError && sink_->state() == QAudio::StoppedState);
    }
    void answer() { openings_->answered.store(unanswered_); }

    // Where the output is against the steady clock: the frame that sounds now, less the frames the
    // steady clock has counted since the opening. The sink takes frames from the buffer in steps of
    // many milliseconds, but reports the time it has played smoothly; the last readings are averaged.
    void read_clock(Clock::time_point now, qint64 played_us)
    {
        if (played_us <= 0)
            return;  // not started yet
        const double lead = (double(played_us) * 1e-6 - seconds_since_open(now)) * format_.sampleRate();
        clock_leads_[readings_ % clock_readings] = lead;
        ++readings_;
    }

    double seconds_since_open(Clock::time_point t) const { return std::chrono::duration<double>(t - opened_at_).count(); }

    // The output frame that sounds at `at`.
    qint64 frame_at(Clock::time_point at) const
    {
        const std::size_t n = std::min<std::size_t>(readings_, clock_readings);
        const double lead = std::accumulate(clock_leads_.begin(), clock_leads_.begin() + std::ptrdiff_t(n), 0.0) / double(n);
        return std::llround(lead + seconds_since_open(at) * format_.sampleRate());
    }

    // A click due at `due` sounds `delay_` later on the output. One that comes too late for its
    // place (a busy machine held the engine or this thread) sounds late rather than not at all,
    // and never crowds the next beat: it starts at least half its distance in due time after the
    // click before it began. So every beat is heard, once and in order, and a late one is followed
    // by the grid again within a beat or two.
    void place(std::size_t slot, Clock::time_point due)
    {
        if (sounds_[slot].empty())
            return;
        qint64 start = std::max(frame_at(due + delay_), written_);
        if (last_click_ >= 0 && due > last_click_due_) {
            const auto apart = std::chrono::duration_cast<std::chrono::microseconds>(due - last_click_due_);
            start = std::max(start, last_click_ + format_.framesForDuration(apart.count()) / 2);
        }
        last_click_ = start;
        last_click_due_ = due;
        start_voice(slot, start);
    }

    void start_voice(std::size_t slot, qint64 start)
    {
        for (Voice &voice : voices_) {
            if (!voice.sound) {
                voice = {&sounds_[slot], slot, start};
                return;
            }
        }
        // All voices busy: the sound is dropped rather than cutting one that plays.
    }

    void stop_voices_of(std::size_t slot)
    {
        for (Voice &voice : voices_)
            if (voice.sound && voice.slot == slot)
                voice.sound = nullptr;
    }

    // The render step: mixes the voices into the free part of the buffer. No allocation, no lock of ours.
    void render(qint64 frames)
    {
        const int frame_bytes = format_.bytesPerFrame();
        while (frames > 0) {
            const qint64 chunk = std::min<qint64>(frames, qint64(mix_.size()));
            std::fill_n(mix_.begin(), chunk, 0.0f);
            for (Voice &voice : voices_) {
                if (!voice.sound)
                    continue;
                const qint64 end = voice.start + qint64(voice.sound->size());
                const qint64 from = std::max(voice.start, written_);
                const qint64 to = std::min(end, written_ + chunk);
                for (qint64 f = from; f < to; ++f)
                    mix_[std::size_t(f - written_)] += (*voice.sound)[std::size_t(f - voice.start)];
                if (end <= written_ + chunk) {
                    voice.sound = nullptr;
                    if (voice.slot == once_slot)
                        once_heard_at_ = std::max(once_heard_at_, end + linger_frames_);
                }
            }
            write_frames({mix_.data(), std::size_t(chunk)}, format_, bytes_.data());
            const qint64 accepted = io_->write(bytes_.constData(), chunk * frame_bytes);
            if (accepted <= 0)
                return;
            written_ += accepted / frame_bytes;
            frames -= chunk;
        }
    }

    bool idle() const
    {
        return std::none_of(voices_.begin(), voices_.end(), [](const Voice &v) { return v.sound != nullptr; });
    }

    // A sound played once is heard to its end (the sink holds some of it past the stream's own
    // buffer, and drops that when the stream goes); clicks end with the stop, as the native engine's do.
    void close_when_idle()
    {
        if (!running_ && idle() && taken_ >= once_heard_at_)
            close();
    }

    void close()
    {
        answer();  // no sound will come: nothing need wait for it
        settle_.stop();
        started_ = false;
        tick_.stop();
        for (Voice &voice : voices_)
            voice.sound = nullptr;
        if (sink_) {
            sink_->stop();
            sink_.reset();
            io_ = nullptr;
        }
    }

    std::shared_ptr<ClickSoundOutput::RequestQueue> requests_;
    std::shared_ptr<ClickSoundOutput::Openings> openings_;
    std::uint64_t unanswered_ = 0;                                          // the last opening asked of this output
    std::array<std::vector<float>, ClickSoundOutput::slot_count> sources_;  // as loaded, at the sounds' own rate
    std::array<std::vector<float>, ClickSoundOutput::slot_count> sounds_;   // at the open output's rate
    std::array<Voice, 16> voices_{};
    std::unique_ptr<QAudioSink> sink_;
    QIODevice *io_ = nullptr;  // the sink's, valid while it is open
    QAudioFormat format_;
    QTimer tick_;
    QTimer settle_;  // runs while a click's opening is tried again
    Clock::time_point settle_until_;
    std::vector<float> mix_;
    QByteArray bytes_;
    qint64 written_ = 0;        // frames handed to the sink since it opened
    qint64 taken_ = 0;          // of those, the ones it has taken from the buffer, at the last tick
    qint64 once_heard_at_ = 0;  // past the end of the last sound played once
    qint64 linger_frames_ = 0;
    qint64 last_click_ = -1;  // where the last click of this run began, -1 before the first
    Clock::time_point last_click_due_;
    Clock::time_point opened_at_;
    std::array<double, clock_readings> clock_leads_{};
    std::size_t readings_ = 0;  // since the device began to play
    bool started_ = false;      // the device has begun to play since the opening
    qint64 buffer_frames_ = 0;
    qint64 last_played_us_ = 0;
    Clock::duration delay_{};
    Clock::time_point skip_before_{};
    bool running_ = false;
};

// ---- the output's owner, on the GUI thread ------------------------------------------------------

class QtSoundOutput final : public ClickSoundOutput
{
public:
    QtSoundOutput(std::shared_ptr<RequestQueue> requests, std::shared_ptr<Openings> openings)
        : openings_(openings), output_(new SoundOutput(std::move(requests), std::move(openings)))
    {
        output_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, output_, &QObject::deleteLater);
        thread_.setObjectName(QStringLiteral("click sounds"));
        thread_.start(QThread::HighPriority);
    }
    ~QtSoundOutput() override
    {
        thread_.quit();
        thread_.wait();
    }
    QtSoundOutput(const QtSoundOutput &) = delete;
    QtSoundOutput &operator=(const QtSoundOutput &) = delete;

    bool open() override
    {
        // Asked again at every opening: the default output may have changed since.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        const QAudioFormat format = output_format(device);
        const std::uint64_t opening = openings_->asked.fetch_add(1) + 1;
        SoundOutput *output = output_;
        post_to(output_, [output, device, format, opening] { output->open(device, format, opening); });
        return true;
    }

    bool has_output() const override { return !QMediaDevices::defaultAudioOutput().isNull(); }

    void set_sound(std::size_t slot, std::vector<float> samples) override
    {
        if (slot >= slot_count)
            return;
        SoundOutput *output = output_;
        post_to(output_,
                [output, slot, samples = std::move(samples)]() mutable { output->set_sound(slot, std::move(samples)); });
    }

    void set_running(bool running, Clock::time_point at) override
    {
        SoundOutput *output = output_;
        post_to(output_, [output, running, at] { output->set_running(running, at); });
    }

    void play_now(std::size_t slot) override
    {
        if (slot >= slot_count)
            return;
        SoundOutput *output = output_;
        post_to(output_, [output, slot] { output->play_now(slot); });
    }

private:
    std::shared_ptr<Openings> openings_;
    QThread thread_;
    SoundOutput *output_ = nullptr;  // lives on thread_, deleted there when it finishes
};

}  // namespace

std::unique_ptr<ClickSoundOutput> make_qt_sound_output(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                                                       std::shared_ptr<ClickSoundOutput::Openings> openings)
{
    return std::make_unique<QtSoundOutput>(std::move(requests), std::move(openings));
}
