// Offline renderer: drives the engine's render step 128 frames at a time, as the audio stream
// does, and prints the first frame of every click (or writes the audio as a float WAVE file).
// With --reference it drives a plain mixer instead, the yardstick for the render step's cost:
// "loop" copies sample by sample, "copy" through std::copy_n and std::fill_n. With --time it
// writes nothing and prints the mean wall time per call, the loop around it included.
//
//   zeltoclicker_render --bpm B --division D --beats N --seconds S [--wav FILE] [--reference loop|copy] [--time]

#include "zeltoclicker_base.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

using zeltoclicker::ZeltoclickerBase;

namespace {

constexpr unsigned long framesPerBuffer = 128;

[[noreturn]] void usage()
{
    std::fprintf(
        stderr, "usage: zeltoclicker_render --bpm B --division D --beats N --seconds S [--wav FILE] [--reference loop|copy] "
                "[--time]\n");
    std::exit(2);
}

long number(const char *text, long low, long high)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        usage();
    return value;
}

// A short decaying tone whose first sample is its peak, so a click's first frame is plain to see.
std::vector<float> clickSound(float gain, float hertz)
{
    std::vector<float> sound(1200);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = gain * std::exp(-float(i) / 200.0f) * std::cos(2.0f * float(M_PI) * hertz * float(i) / 48000.0f);
    return sound;
}

// Memory on a cache line's start, as the engine's sound tables are: the output buffer and the
// reference's sounds, so that where the heap happens to put them does not move the figures.
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U> &)
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(::operator new (n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T *p, std::size_t) { ::operator delete (p, std::align_val_t{64}); }
    bool operator==(const CacheLineAllocator &) const = default;
};
using Samples = std::vector<float, CacheLineAllocator<float>>;

struct ClickLog
{
    std::uint64_t bufferStart = 0;
    std::vector<std::uint64_t> clicksInBuffer;
    static void beat(void *self, int, int) { static_cast<ClickLog *>(self)->clicksInBuffer.push_back(0); }
};

// The yardstick: the plainest mixer that does the same job. A whole-frame period, the click's
// sound copied straight from its table for the frames of this buffer only, silence after it, and
// the beat handed to a listener through a function pointer, as the engine does. Nothing for
// retuning, patterns changing or safety.
template <bool bySample>
class ReferenceMixer
{
public:
    using Listener = void (*)(void *, int, int);
    ReferenceMixer(std::uint32_t period, std::vector<std::uint8_t> pattern, const Samples *sounds, Listener listener,
                   void *user)
        : period_(period), pattern_(std::move(pattern)), sounds_(sounds), listener_(listener), user_(user)
    {
    }

    __attribute__((noinline)) void render(float *out, unsigned long frames)
    {
        unsigned long done = 0;
        while (done < frames) {
            if (position_ >= period_) {
                position_ = 0;
                if (beat_ >= pattern_.size())
                    beat_ = 0;
                const std::uint8_t strength = pattern_.empty() ? 1 : pattern_[beat_];
                sound_ = &sounds_[strength];
                ++beat_;
                listener_(user_, int(beat_), strength);
            }
            const unsigned long run = std::min<unsigned long>(frames - done, period_ - position_);
            unsigned long sounding = 0;
            if (sound_ && position_ < sound_->size())
                sounding = std::min<unsigned long>(run, sound_->size() - position_);
            if constexpr (bySample) {
                for (unsigned long i = 0; i < sounding; ++i)
                    out[done + i] = (*sound_)[position_ + i];
                for (unsigned long i = sounding; i < run; ++i)
                    out[done + i] = 0.0f;
            } else {
                std::copy_n(sound_->data() + position_, sounding, out + done);
                std::fill_n(out + done + sounding, run - sounding, 0.0f);
            }
            position_ += std::uint32_t(run);
            done += run;
        }
    }

private:
    std::uint32_t period_;
    std::vector<std::uint8_t> pattern_;
    const Samples *sounds_;  // by strength, 0 to 3
    Listener listener_;
    void *user_;
    std::uint32_t position_ = 0xffffffffu;  // the first frame starts a click
    std::size_t beat_ = 0;
    const Samples *sound_ = nullptr;
};

void writeLe(std::ofstream &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

}  // namespace

int main(int argc, char **argv)
{
    long bpm = -1, division = -1, beats = -1, seconds = -1;
    const char *wavPath = nullptr;
    std::string reference;
    bool timeOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time") {
            timeOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            usage();
        const char *value = argv[++i];
        if (arg == "--bpm")
            bpm = number(value, 0, 65535);
        else if (arg == "--division")
            division = number(value, 0, 255);
        else if (arg == "--beats")
            beats = number(value, 0, 255);
        else if (arg == "--seconds")
            seconds = number(value, 0, 10L * 24 * 3600);
        else if (arg == "--wav")
            wavPath = value;
        else if (arg == "--reference" && (std::string(value) == "loop" || std::string(value) == "copy"))
            reference = value;
        else
            usage();
    }
    if (bpm < 0 || division < 0 || beats < 0 || seconds < 0 || (timeOnly && wavPath))
        usage();

    ZeltoclickerBase engine;
    const auto normal = clickSound(0.5f, 1000.0f), accent = clickSound(0.8f, 1500.0f), strong = clickSound(1.0f, 2000.0f);
    engine.assignFloatAudio(1, normal.data(), normal.size());
    engine.assignFloatAudio(2, accent.data(), accent.size());
    engine.assignFloatAudio(3, strong.data(), strong.size());
    std::vector<std::uint8_t> pattern(std::size_t(beats), 1);
    if (!pattern.empty())
        pattern[0] = 2;
    engine.setClicks(pattern.data(), pattern.size());
    engine.setBPM(std::uint16_t(bpm));
    engine.setDivision(std::uint8_t(division));
    ClickLog log;
    engine.setCallback(&ClickLog::beat, &log);
    engine.prepareStart();
    const Samples referenceSounds[4] = {{},
                                        Samples(normal.begin(), normal.end()),
                                        Samples(accent.begin(), accent.end()),
                                        Samples(strong.begin(), strong.end())};
    const std::uint32_t denominator = std::uint32_t(bpm * division);
    const std::uint32_t period = denominator == 0 ? 0xffffffffu
                                                  : std::max(1u, ZeltoclickerBase::periodNumerator / denominator);
    ReferenceMixer<true> loopMixer(period, pattern, referenceSounds, &ClickLog::beat, &log);
    ReferenceMixer<false> copyMixer(period, pattern, referenceSounds, &ClickLog::beat, &log);

    std::ofstream wav;
    const std::uint64_t total = std::uint64_t(seconds) * ZeltoclickerBase::sampleRate;
    if (wavPath) {
        if (total * 4 > 0xffffffffull - 64) {
            std::fprintf(stderr, "zeltoclicker_render: too long for one WAVE file\n");
            return 1;
        }
        wav.open(wavPath, std::ios::binary);
        if (!wav) {
            std::perror(wavPath);
            return 1;
        }
        const auto dataBytes = std::uint32_t(total * 4);
        wav.write("RIFF", 4);
        writeLe(wav, 4 + 24 + 8 + dataBytes, 4);
        wav.write("WAVEfmt ", 8);
        writeLe(wav, 16, 4);
        writeLe(wav, 3, 2);  // IEEE float
        writeLe(wav, 1, 2);
        writeLe(wav, ZeltoclickerBase::sampleRate, 4);
        writeLe(wav, ZeltoclickerBase::sampleRate * 4, 4);
        writeLe(wav, 4, 2);
        writeLe(wav, 32, 2);
        wav.write("data", 4);
        writeLe(wav, dataBytes, 4);
    }

    Samples buffer(framesPerBuffer);
    std::string lines;
    log.clicksInBuffer.reserve(framesPerBuffer);
    // Chosen once, so that every renderer pays the same for the choice.
    const int renderer = reference == "loop" ? 1 : reference == "copy" ? 2 : 0;
    const auto began = std::chrono::steady_clock::now();
    for (std::uint64_t done = 0; done < total; done += framesPerBuffer) {
        const auto frames = static_cast<unsigned long>(std::min<std::uint64_t>(framesPerBuffer, total - done));
        log.clicksInBuffer.clear();
        if (renderer == 1)
            loopMixer.render(buffer.data(), frames);
        else if (renderer == 2)
            copyMixer.render(buffer.data(), frames);
        else
            engine.render(buffer.data(), frames);
        if (timeOnly)
            continue;
        if (wav.is_open()) {
            for (unsigned long i = 0; i < frames; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &buffer[i], 4);
                writeLe(wav, bits, 4);
            }
        } else if (!log.clicksInBuffer.empty()) {
            // The beat events say how many clicks this buffer starts; each starts on the frame
            // holding its sound's first sample, the sound's peak.
            std::size_t found = 0;
            for (unsigned long i = 0; i < frames && found < log.clicksInBuffer.size(); ++i) {
                const float s = buffer[i];
                if (s == 0.5f || s == 0.8f || s == 1.0f) {
                    lines += std::to_string(done + i) + '\n';
                    ++found;
                }
            }
        }
        if (lines.size() > 1 << 16) {
            std::fputs(lines.c_str(), stdout);
            lines.clear();
        }
    }
    if (timeOnly) {
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
        const auto calls = (total + framesPerBuffer - 1) / framesPerBuffer;
        std::printf("%.2f ns per call, %llu calls\n", spent.count() / double(calls), (unsigned long long)calls);
        return 0;
    }
    std::fputs(lines.c_str(), stdout);
    return 0;
}
