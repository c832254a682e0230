#pragma once
// Engine state and the render step of the click engine. No Qt and no PortAudio here: the stream
// class, the offline renderer and the tests all drive the same render().
//
// Threads: every operation except render() belongs to one controlling thread. render() runs on the
// audio thread (or on the caller's thread when rendering offline) and never allocates, locks,
// prints or throws. Values the controlling thread writes and render() reads are atomics.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

namespace zeltoclicker {

// Called on the audio thread once per click, before the click's first sample is written.
using BeatCallback = void (*)(void *user_data, int beat, int strength);
// Called on the controlling thread with one debug line (no line end, not NUL-terminated).
using DebugSink = void (*)(void *user_data, const char *line, std::size_t length);

class ZeltoclickerBase
{
public:
    static constexpr std::uint32_t sampleRate = 48000;
    static constexpr std::uint16_t waveSize = 2048;  // longest click sound, in samples
    static constexpr std::size_t maxClicks = 32;     // beats of a bar that are stored
    // One beat at tempo T and division D lasts 60 / T / (D / 4) s: 11,520,000 / (T * D) frames.
    static constexpr std::uint32_t periodNumerator = 60u * 4u * sampleRate;

    // How render() keeps its reading flag ahead of its reads of a table or the callback.
    enum class ReadBarrier : std::uint8_t {
        fence,        // a full fence in render() at every click start
        processWide,  // a compiler barrier in render(); a replacing thread pays with membarrier
    };

    // Takes the cheapest barrier this system offers.
    ZeltoclickerBase();
    ~ZeltoclickerBase();
    ZeltoclickerBase(const ZeltoclickerBase &) = delete;
    ZeltoclickerBase &operator=(const ZeltoclickerBase &) = delete;

    // Controlling thread.
    void setBPM(std::uint16_t value);
    void setDivision(std::uint8_t value);
    void setClicks(const std::uint8_t *strengths, std::size_t count);
    void assignFloatAudio(std::uint8_t strength, const float *samples, std::size_t count);
    void setCallback(BeatCallback fn, void *user_data);
    void clearCallback();

    // The next render() starts beat 1 on its first frame. Safe while render() runs: the render
    // step takes the request up at the top of its next call.
    void prepareStart() noexcept;

    // The one render step: writes `frames` mono samples to `out`.
    void render(float *out, unsigned long frames) noexcept;

    // Read-outs for the controlling thread (render state only while nothing renders).
    std::uint32_t framesPerClick() const { return framesPerClick_; }
    std::uint16_t bpm() const { return bpm_; }
    std::uint8_t division() const { return division_; }
    std::uint8_t clickCount() const { return clickCount_.load(std::memory_order_relaxed); }
    std::uint8_t click(std::size_t beat_index) const
    {
        return strengthByBeat_[beat_index + 1].load(std::memory_order_relaxed);
    }
    std::uint8_t nextBeat() const { return nextBeat_; }
    std::uint8_t currentStrength() const { return currentStrength_; }
    // Frames into the current period; 0 while a new grid waits for its first frame.
    std::uint32_t framePosition() const { return framePosition_ == newGrid ? 0 : framePosition_; }
    bool debugMode() const { return debugMode_; }
    ReadBarrier readBarrier() const { return readBarrier_; }
    void setDebugMode(bool on) { debugMode_ = on; }
    // Where debug lines go: a host whose controlling thread must never wait on standard output
    // (a window) hands a sink that queues them; null writes them on standard output.
    void setDebugSink(DebugSink fn, void *user_data)
    {
        debugSink_ = fn;
        debugSinkUser_ = user_data;
    }

    // A debug line, to the sink or on standard output: the parts one after the other, numbers in
    // decimal.
    template <typename... Parts>
    void debugPrint(const Parts &...parts) const
    {
        if (!debugMode_)
            return;
        std::ostringstream line;
        (appendPart(line, parts), ...);
        if (debugSink_) {
            const std::string text = line.str();
            debugSink_(debugSinkUser_, text.data(), text.size());
        } else {
            std::cout << line.str() << std::endl;
        }
    }

protected:
    // For tests of either barrier. processWide falls back to fence where the system lacks it.
    explicit ZeltoclickerBase(ReadBarrier wanted);

    // The two halves of a flag handshake between the audio thread and the controlling thread.
    // The audio thread raises `flag` before the loads it guards; the controlling thread, after
    // its own store, waits until `flag` is down. Either the audio thread's loads see that store,
    // or the controlling thread sees the flag up until the audio thread lowers it.
    inline void raiseAudioFlag(std::atomic<bool> &flag) const noexcept;
    void waitForAudioFlag(const std::atomic<bool> &flag) const noexcept;

private:
    struct CallbackSlot
    {
        BeatCallback fn;
        void *user_data;
    };
    struct Sound
    {
        std::uint32_t length;  // samples that sound; silence follows
        // On a cache line's start: a click's copy then reads whole lines, not each one split.
        alignas(64) float samples[waveSize];
    };

    template <typename T>
    static void appendPart(std::ostringstream &line, const T &part)
    {
        if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
            line << static_cast<unsigned>(part);  // 8-bit values are numbers here, not characters
        else
            line << part;
    }

    void recalculatePeriod();
    static void release(const Sound *sound) noexcept
    {
        if (sound != &silence)
            delete sound;
    }
    // Starts the next click and returns its sound's table; renderReading_ is up.
    const Sound *startClick(std::uint8_t clickCount, const CallbackSlot *slot) noexcept;
    // The click under way played on, or silence; renderReading_ is up.
    void playOn(std::uint32_t position, std::uint32_t soundLength, float *out, unsigned long frames) noexcept;
    // render() while tempo or division is 0.
    void renderWithoutGrid(float *out, unsigned long frames) noexcept;
    void advancePeriod(std::uint32_t denominator) noexcept;

    // Controlling thread's own values.
    std::uint16_t bpm_ = 120;
    std::uint8_t division_ = 4;
    std::uint32_t framesPerClick_ = 24000;  // nominal period, whole frames, for the debug line
    bool debugMode_ = false;
    DebugSink debugSink_ = nullptr;
    void *debugSinkUser_ = nullptr;

    // Shared with render(): tempo x division as one value, so a retune is seen whole.
    std::atomic<std::uint32_t> periodDenominator_{120u * 4u};
    std::atomic<std::uint8_t> clickCount_{4};
    // Strengths by beat number, 1 to maxClicks; as long as the beat number's range, so that no
    // beat number can read outside it.
    std::array<std::atomic<std::uint8_t>, 256> strengthByBeat_{};
    // Never null, so render() tests no pointer: a strength without a sound of its own has this
    // empty one.
    static const Sound silence;
    std::array<std::atomic<const Sound *>, 256> sounds_;
    std::atomic<const CallbackSlot *> callback_{nullptr};
    // Set by render() while it reads a sound table or the callback; a replaced table or callback
    // is freed only once this is clear, so render() never touches freed memory.
    std::atomic<bool> renderReading_{false};
    // Chosen before any stream starts and never changed: render() reads it as a plain value.
    const ReadBarrier readBarrier_;
    // Raised by prepareStart(); render() restarts at beat 1 when it differs from the one it saw.
    std::atomic<std::uint32_t> startRequest_{0};

    // render()'s own state.
    std::uint32_t activeDenominator_ = 0;  // the denominator the current grid was laid with
    std::uint32_t periodFrames_ = 0;       // length of the current period
    std::uint32_t remainder_ = 0;          // fractional frames carried to the next period, in 1/denominator
    // Past any period: the next frame starts a new grid (a start, or a click made late).
    static constexpr std::uint32_t newGrid = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t framePosition_ = newGrid;
    std::uint32_t soundLength_ = 0;  // of the click under way, taken at its start
    std::uint32_t startSeen_ = 0;
    std::uint8_t nextBeat_ = 1;
    std::uint8_t currentStrength_ = 1;
};

inline void ZeltoclickerBase::raiseAudioFlag(std::atomic<bool> &flag) const noexcept
{
    // With membarrier the controlling thread orders this thread for it, and only the compiler must
    // keep the order here; without, a full fence does. ThreadSanitizer follows neither and gets
    // the sequentially consistent store instead.
#if defined(__SANITIZE_THREAD__)
    flag.store(true, std::memory_order_seq_cst);
#else
    flag.store(true, std::memory_order_relaxed);
    if (readBarrier_ == ReadBarrier::fence) [[unlikely]]  // out of line: beside the fence a jump is nothing
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<const void *>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace zeltoclicker
