#include "zeltoclicker_base.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace zeltoclicker {

ZeltoclickerBase::ZeltoclickerBase()
{
    static constexpr std::uint8_t initialPattern[] = {2, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(initialPattern); ++i)
        clicks_[i].store(initialPattern[i], std::memory_order_relaxed);
}

ZeltoclickerBase::~ZeltoclickerBase()
{
    // The owner has stopped the stream before releasing the engine.
    for (auto &table : sounds_)
        delete table.load(std::memory_order_relaxed);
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
        clicks_[i].store(strengths[i], std::memory_order_relaxed);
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
    waitForRenderReads();
    delete old;
}

void ZeltoclickerBase::setCallback(BeatCallback fn, void *user_data)
{
    const CallbackSlot *old = callback_.exchange(new CallbackSlot{fn, user_data}, std::memory_order_seq_cst);
    waitForRenderReads();
    delete old;
}

void ZeltoclickerBase::clearCallback()
{
    const CallbackSlot *old = callback_.exchange(nullptr, std::memory_order_seq_cst);
    // Once this returns, no beat event reaches the dropped callback.
    waitForRenderReads();
    delete old;
}

void ZeltoclickerBase::waitForRenderReads() const noexcept
{
    // render() raises the flag before it reads the pointers (both sequentially consistent), so
    // after our exchange either it sees the new pointer or we see the flag until it is done.
    while (renderReading_.load(std::memory_order_seq_cst))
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

// Inlined: the render step's only caller, once per click.
inline __attribute__((always_inline)) const ZeltoclickerBase::Sound *
ZeltoclickerBase::startClick(std::uint32_t denominator) noexcept
{
    // A start, or a click made late by a shortened period, lays a new grid from this frame.
    if (restartPending_ || framePosition_ > periodFrames_)
        remainder_ = 0;
    advancePeriod(denominator);
    framePosition_ = 0;
    restartPending_ = false;

    if (nextBeat_ > clickCount_.load(std::memory_order_relaxed))
        nextBeat_ = 1;
    const std::uint8_t strength = clicks_[(nextBeat_ - 1) % maxClicks].load(std::memory_order_relaxed);
    currentStrength_ = strength;

    const Sound *sound = sounds_[strength].load(std::memory_order_seq_cst);
    soundLength_ = sound ? sound->length : 0;
    if (const CallbackSlot *slot = callback_.load(std::memory_order_seq_cst)) {
        try {
            slot->fn(slot->user_data, nextBeat_, strength);
        } catch (...) {
            // a failing beat callback must not stop or shift the click
        }
    }
    ++nextBeat_;
    return sound;
}

void ZeltoclickerBase::render(float *out, unsigned long frames) noexcept
{
    const std::uint32_t startRequest = startRequest_.load(std::memory_order_acquire);
    if (startRequest != startSeen_) {
        startSeen_ = startRequest;
        restartPending_ = true;
        nextBeat_ = 1;
        framePosition_ = 0;
        soundLength_ = 0;
    }

    const std::uint32_t denominator = periodDenominator_.load(std::memory_order_relaxed);
    if (denominator != activeDenominator_) {
        // A retune: the click under way becomes the first of the new grid, so its period is
        // lengthened or shortened at once.
        activeDenominator_ = denominator;
        remainder_ = 0;
        if (denominator != 0)
            advancePeriod(denominator);
    }

    // Most calls lie inside one period, after the click's sound: silence, and nothing to look up.
    if (denominator != 0 && !restartPending_ && framePosition_ >= soundLength_
        && std::uint64_t(framePosition_) + frames <= periodFrames_) {
        framePosition_ += static_cast<std::uint32_t>(frames);
        std::memset(out, 0, frames * sizeof(float));
        return;
    }

    // The sound is played straight from its strength's table, only the samples of this call: a
    // click start copies nothing ahead. Tables and the callback are read only while this flag is
    // up, and looked up again in every call, so a replaced one is never read after it is freed.
    renderReading_.store(true, std::memory_order_seq_cst);
    const Sound *sound = nullptr;
    unsigned long done = 0;
    while (done < frames) {
        unsigned long run = frames - done;
        if (denominator != 0) {
            if (restartPending_ || framePosition_ >= periodFrames_)
                sound = startClick(denominator);
            run = std::min<unsigned long>(run, periodFrames_ - framePosition_);
        }
        // The period is the click's sound followed by silence, however long it lasts.
        float *dest = out + done;
        unsigned long silentFrom = 0;
        if (framePosition_ < soundLength_) {
            if (!sound)
                sound = sounds_[currentStrength_].load(std::memory_order_seq_cst);  // never null again once set
            if (framePosition_ < sound->length) {  // a table replaced meanwhile may be shorter
                silentFrom = std::min<unsigned long>(run, sound->length - framePosition_);
                std::memcpy(dest, sound->samples + framePosition_, silentFrom * sizeof(float));
            }
        }
        if (silentFrom < run)
            std::memset(dest + silentFrom, 0, (run - silentFrom) * sizeof(float));
        done += run;
        if (denominator != 0) {
            framePosition_ += static_cast<std::uint32_t>(run);  // within the period
        } else {
            // Without a period the position only grows; it stops short of wrapping back into the sound.
            framePosition_ = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::uint64_t(framePosition_) + run, std::numeric_limits<std::uint32_t>::max()));
        }
    }
    renderReading_.store(false, std::memory_order_release);
}

}  // namespace zeltoclicker
