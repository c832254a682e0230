// Offline renderer: drives the engine's render step 128 frames at a time, as the audio stream
// does, and prints the first frame of every click (or writes the audio as a float WAVE file).
//
//   zeltoclicker_render --bpm B --division D --beats N --seconds S [--wav FILE]

#include "zeltoclicker_base.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using zeltoclicker::ZeltoclickerBase;

namespace {

constexpr unsigned long framesPerBuffer = 128;

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: zeltoclicker_render --bpm B --division D --beats N --seconds S [--wav FILE]\n");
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

struct ClickLog
{
    std::uint64_t bufferStart = 0;
    std::vector<std::uint64_t> clicksInBuffer;
    static void beat(void *self, int, int) { static_cast<ClickLog *>(self)->clicksInBuffer.push_back(0); }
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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        else
            usage();
    }
    if (bpm < 0 || division < 0 || beats < 0 || seconds < 0)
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

    std::vector<float> buffer(framesPerBuffer);
    std::string lines;
    log.clicksInBuffer.reserve(framesPerBuffer);
    for (std::uint64_t done = 0; done < total; done += framesPerBuffer) {
        const auto frames = static_cast<unsigned long>(std::min<std::uint64_t>(framesPerBuffer, total - done));
        log.clicksInBuffer.clear();
        engine.render(buffer.data(), frames);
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
    std::fputs(lines.c_str(), stdout);
    return 0;
}
