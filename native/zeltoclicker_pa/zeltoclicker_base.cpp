#include "zeltoclicker_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zeltoclicker {

namespace {

#if defined(__linux__) && defined(SYS_membarrier)

long membarrier(int command) noexcept
{
    return syscall(SYS_membarrier, command, 0u, 0);
}

// Whether this process can order every one of its threads at once. Registration is per process
// and once is enough; a sandbox may allow the query or the registration and still refuse the
// barrier itself, so it is tried once too.
bool processBarrierReady() noexcept
{
    static const bool ready = [] {
        const long commands = membarrier(MEMBARRIER_CMD_QUERY);
        return commands >= 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0
               && membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0
               && membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
    }();
    return ready;
}

// A full barrier on every running thread of this process. It cannot fail once registered; if it
// did, render() could read a freed table, so that is not carried on.
void processBarrier() noexcept
{
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        std::abort();
}

#else

bool processBarrierReady() noexcept
{
    return false;
}

void processBarrier() noexcept {}

#endif

}  // namespace

constinit const ZeltoclickerBase::Sound ZeltoclickerBase::silence{};

ZeltoclickerBase::ZeltoclickerBase() : ZeltoclickerBase(ReadBarrier::processWide) {}

ZeltoclickerBase::ZeltoclickerBase(ReadBarrier wanted)
    : readBarrier_(wanted == ReadBarrier::processWide && processBarrierReady() ? ReadBarrier::processWide
                                                                               : ReadBarrier::fence)
{
    for (auto &table : sounds_)
        table.store(&silence, std::memory_order_relaxed);
    static constexpr std::uint8_t initialPattern[] = {2, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(initialPattern); ++i)
        strengthByBeat_[i + 1].store(initialPattern[i], std::memory_order_relaxed);
}

ZeltoclickerBase::~ZeltoclickerBase()
{
    // The owner has stopped the stream before releasing the engine.
    for (auto &table : sounds_)
        release(table.load(std::memory_order_relaxed));
    delete callback_.load(std::memory_order_relaxed);
}

void ZeltoclickerBase::setBPM(std::uint16_t value)
{
    bpm_ = value;
    recalculatePeriod();
}

void ZeltoclickerBase::setDivision(std::uint8_t value)
{
    division_ = value;
    debugPrint("new division", value);
    recalculatePeriod();
}

void ZeltoclickerBase::recalculatePeriod()
{
    const std::uint32_t denominator = std::uint32_t(bpm_) * division_;
    // The exact period is a fraction of frames; render() keeps it exact. This whole-frame figure,
    // rounded up, is only shown. A tempo or division of 0 has no period and clicks nothing.
    framesPerClick_ = denominator == 0 ? std::numeric_limits<std::uint32_t>::max()
                                       : (periodNumerator + denominator - 1) / denominator;
    // Above one click per frame the clicks would pile up in a single frame: keep one per frame.
    periodDenominator_.store(std::min(denominator, periodNumerator), std::memory_order_relaxed);
    debugPrint("calculating new frames", framesPerClick_);
}

void ZeltoclickerBase::setClicks(const std::uint8_t *strengths, std::size_t count)
{
    const std::size_t kept = std::min(count, maxClicks);
    for (std::size_t i = 0; i < kept; ++i)
        strengthByBeat_[i + 1].store(strengths[i], std::memory_order_relaxed);
    // An empty pattern keeps the stored strengths: every click then plays beat 1.
    clickCount_.store(static_cast<std::uint8_t>(kept), std::memory_order_relaxed);
}

void ZeltoclickerBase::assignFloatAudio(std::uint8_t strength, const float *samples, std::size_t count)
{
    if (count > waveSize) {
        debugPrint("Wave file too long, have ", count, " but max size is ", waveSize, ", truncating");
        count = waveSize;
    }
    // A fresh table each time, so a click under way never reads a half-written sound.
    auto *sound = new Sound;
    sound->length = static_cast<std::uint32_t>(count);
    std::copy_n(samples, count, sound->samples);
    const Sound *old = sounds_[strength].exchange(sound, std::memory_order_seq_cst);
    waitForAudioFlag(renderReading_);
    release(old);
}

void ZeltoclickerBase::setCallback(BeatCallback fn, void *user_data)
{
    const CallbackSlot *old = callback_.exchange(new CallbackSlot{fn, user_data}, std::memory_order_seq_cst);
    waitForAudioFlag(renderReading_);
    delete old;
}

void ZeltoclickerBase::clearCallback()
{
    const CallbackSlot *old = callback_.exchange(nullptr, std::memory_order_seq_cst);
    // Once this returns, no beat event reaches the dropped callback.
    waitForAudioFlag(renderReading_);
    delete old;
}

void ZeltoclickerBase::waitForAudioFlag(const std::atomic<bool> &flag) const noexcept
{
    // A full barrier lies between our store and this load: the audio thread's own fence, against
    // our sequentially consistent store and load, or the one membarrier runs on every thread of
    // the process. If the audio thread's flag store comes before it, we see the flag up until it
    // is lowered; if after, so do the audio thread's guarded loads (the compiler keeps them
    // there), and they see our store.
    if (readBarrier_ == ReadBarrier::processWide)
        processBarrier();
    while (flag.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void ZeltoclickerBase::prepareStart() noexcept
{
    startRequest_.fetch_add(1, std::memory_order_release);
}

void ZeltoclickerBase::advancePeriod(std::uint32_t denominator) noexcept
{
    // Click k of a grid begins at floor(k * N / D): each period carries the fraction left over.
    const std::uint32_t total = remainder_ + periodNumerator;
    periodFrames_ = total / denominator;
    remainder_ = total % denominator;
}

// Inlined: the render step's only caller, once per click. The pattern's length and the callback
// are read once per call.
inline __attribute__((always_inline)) const ZeltoclickerBase::Sound *
ZeltoclickerBase::startClick(std::uint8_t clickCount, const CallbackSlot *slot) noexcept
{
    advancePeriod(activeDenominator_);
    if (nextBeat_ > clickCount)
        nextBeat_ = 1;
    const std::uint8_t strength = strengthByBeat_[nextBeat_].load(std::memory_order_relaxed);
    currentStrength_ = strength;

    const Sound *sound = sounds_[strength].load(std::memory_order_seq_cst);
    soundLength_ = sound->length;
    if (slot) {
        try {
            slot->fn(slot->user_data, nextBeat_, strength);
        } catch (...) {
            // a failing beat callback must not stop or shift the click
        }
    }
    ++nextBeat_;
    return sound;
}

namespace {

// Writes `frames` frames of a click's sound from `position` on, then silence where it has no
// more samples.
template <typename Sound>
inline void playFrom(const Sound *sound, std::uint32_t position, float *out, unsigned long frames) noexcept
{
    unsigned long sounding = 0;
    if (position < sound->length) {
        sounding = std::min<unsigned long>(frames, sound->length - position);
        std::memcpy(out, sound->samples + position, sounding * sizeof(float));
    }
    if (sounding < frames)
        std::memset(out + sounding, 0, (frames - sounding) * sizeof(float));
}

}  // namespace

// The click under way played on from `position`, or silence once its sound has ended; the reading
// flag is up. Its table is looked up again: one replaced meanwhile may be shorter.
inline __attribute__((always_inline)) void ZeltoclickerBase::playOn(std::uint32_t position, std::uint32_t soundLength,
                                                                    float *out, unsigned long frames) noexcept
{
    if (position < soundLength)
        playFrom(sounds_[currentStrength_].load(std::memory_order_seq_cst), position, out, frames);
    else
        std::memset(out, 0, frames * sizeof(float));
}

void ZeltoclickerBase::render(float *out, unsigned long frames) noexcept
{
    const std::uint32_t startRequest = startRequest_.load(std::memory_order_acquire);
    if (startRequest != startSeen_) [[unlikely]] {
        startSeen_ = startRequest;
        nextBeat_ = 1;
        framePosition_ = newGrid;
        soundLength_ = 0;
    }

    const std::uint32_t denominator = periodDenominator_.load(std::memory_order_relaxed);
    if (denominator != activeDenominator_) [[unlikely]] {
        // A retune: the click under way becomes the first of the new grid, so its period is
        // lengthened or shortened at once.
        activeDenominator_ = denominator;
        remainder_ = 0;
        if (denominator != 0)
            advancePeriod(denominator);
    }
    // Kept in locals: the compiler barrier that raises the reading flag would reload members.
    std::uint32_t position = framePosition_;
    const std::uint32_t period = periodFrames_;
    // Most calls lie inside one period: no click starts. So also without a period: the last one's
    // length stands, and no click starts within it.
    if (std::uint64_t(position) + frames <= period) {
        framePosition_ = position + static_cast<std::uint32_t>(frames);
        // After the click's sound: silence, and nothing to look up.
        if (position >= soundLength_) {
            std::memset(out, 0, frames * sizeof(float));
            return;
        }
        raiseAudioFlag(renderReading_);
        playFrom(sounds_[currentStrength_].load(std::memory_order_seq_cst), position, out, frames);
        renderReading_.store(false, std::memory_order_release);
        return;
    }
    if (denominator == 0) [[unlikely]] {
        renderWithoutGrid(out, frames);
        return;
    }
    if (position > period) [[unlikely]] {
        if (frames == 0)
            return;  // the new grid waits for a frame to start on
        // A start, or a click made late by a shortened period, lays a new grid from this frame.
        remainder_ = 0;
        position = period;
    }
    const std::uint32_t soundLength = soundLength_;
    const std::uint8_t clickCount = clickCount_.load(std::memory_order_relaxed);

    // Sounds are played straight from their strength's table, only the samples of this call: a
    // click start copies nothing ahead. Tables and the callback are read only while this flag is
    // up, and looked up again in every call, so a replaced one is never read after it is freed.
    raiseAudioFlag(renderReading_);
    if (position < period) {
        // The rest of the period under way: what is left of its click's sound, then silence.
        const unsigned long run = std::min<unsigned long>(frames, period - position);
        playOn(position, soundLength, out, run);
        framePosition_ = position + static_cast<std::uint32_t>(run);
        out += run;
        frames -= run;
    }
    // Each click starting in this call: its sound from the first sample, then silence.
    const CallbackSlot *slot = callback_.load(std::memory_order_seq_cst);
    while (frames != 0) {
        const Sound *sound = startClick(clickCount, slot);
        const unsigned long run = std::min<unsigned long>(frames, periodFrames_);
        const unsigned long sounding = std::min<unsigned long>(run, soundLength_);
        // Position and buffer move on before the writes, so nothing has to be kept across them.
        framePosition_ = static_cast<std::uint32_t>(run);
        float *const dest = out;
        out += run;
        frames -= run;
        if (sounding < run)
            std::memset(dest + sounding, 0, (run - sounding) * sizeof(float));
        if (sounding != 0)
            std::memcpy(dest, sound->samples, sounding * sizeof(float));
    }
    renderReading_.store(false, std::memory_order_release);
}

void ZeltoclickerBase::renderWithoutGrid(float *out, unsigned long frames) noexcept
{
    // No period: the click under way plays out, then silence; no click starts.
    raiseAudioFlag(renderReading_);
    playOn(framePosition_, soundLength_, out, frames);
    renderReading_.store(false, std::memory_order_release);
    // The position only grows; it stops short of wrapping back into the sound.
    framePosition_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t(framePosition_) + frames, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace zeltoclicker
