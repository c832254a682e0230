#pragma once
// The audio output of the click sounds (Qt Multimedia's), made by the module `zeltamar_sound.so`.
// The sound player of the program drives it; nothing of Qt Multimedia is seen outside the module.

#include "appcode/modules/module_loader.h"
#include "appcode/playing/beat_queue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ClickSoundOutput
{
public:
    using Clock = std::chrono::steady_clock;

    struct PlayRequest
    {
        int strength = 0;
        Clock::time_point due;
    };
    // One producer at a time (the engine's worker, whose beats are serialised), the output as
    // consumer. A full queue drops the play; only while no output can open does nothing take them.
    using RequestQueue = SpscQueue<PlayRequest, 64>;
    // Openings asked for, and the last one the output answered: it plays, or it cannot. An opening
    // that could not open, or whose output went away while it played (a sound server gone), is
    // marked as such; a newer opening clears the mark by its number alone.
    struct Openings
    {
        std::atomic<std::uint64_t> asked{0};
        std::atomic<std::uint64_t> answered{0};
        std::atomic<std::uint64_t> failed{0};
        std::atomic<std::uint64_t> lost{0};
    };
    // Strength 0 is silent, so its slot holds the sound played once; 1 to 3 are the clicks.
    static constexpr std::size_t once_slot = 0;
    static constexpr std::size_t slot_count = 4;

    virtual ~ClickSoundOutput() = default;
    // GUI thread, all of them. Asks the output to open on the current default device, numbering
    // the opening in the shared Openings; false when there is no device (nothing is asked). While
    // the clicks run, an opening that cannot start at once is tried again for a moment (a sound
    // server just back) before it is answered as failed.
    virtual bool open() = 0;
    // False when there is no output to play to at all.
    virtual bool has_output() const = 0;
    // Samples at the click sounds' own rate; empty makes the slot silent.
    virtual void set_sound(std::size_t slot, std::vector<float> samples) = 0;
    // `at`: when the engine started or stopped; requests due before a stop are skipped.
    virtual void set_running(bool running, Clock::time_point at) = 0;
    // Plays a slot once, at once, beside any clicks.
    virtual void play_now(std::size_t slot) = 0;
};

struct SoundModuleTable
{
    static constexpr const char *file_name = "zeltamar_sound.so";
    static constexpr std::uint32_t current_version = 1;

    program_modules::TableHead head;
    // A new output reading `requests` and answering `openings`; it plays on a thread of its own.
    ClickSoundOutput *(*create)(std::shared_ptr<ClickSoundOutput::RequestQueue> requests,
                                std::shared_ptr<ClickSoundOutput::Openings> openings);
};
