#include "appcode/utils/clickers/legacy_clicker.h"

#include "appcode/const.h"

#include "appcode/log/log.h"
#include "appcode/playing/beat_pump.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// What the control side and the workers share. A worker holds it until it ends and touches nothing
// else, so an engine (or the whole application) gone while its worker sleeps leaves nothing dangling.
struct LegacyClickerState
{
    // Serialises every worker's beat with start and stop: once start or stop returns, no older worker
    // sounds or reports another beat, and the queues see one producer at a time.
    std::mutex beat_mutex;
    std::condition_variable wake;
    std::uint64_t generation = 0;    // under beat_mutex; each start and stop makes a new one
    std::vector<int> clicks_params;  // under beat_mutex, replaced whole
    // Under beat_mutex. The GUI thread takes it out before it lets the engine go, so the player
    // always ends there and never on a worker.
    std::shared_ptr<ClickSoundPlayer> player;
    std::atomic<int> bpm{0};
    std::atomic<int> division{0};
    std::shared_ptr<BeatQueue> queue = std::make_shared<BeatQueue>();
};

namespace {

// The worker never sleeps longer than this, so a stop or a retune is taken up within it.
constexpr auto max_sleep = std::chrono::milliseconds(100);
// How often a worker looks whether the output plays yet, and how long it waits for that at most
// before the beats go on without it (shown, and heard once the output plays).
constexpr auto output_poll = std::chrono::milliseconds(5);
constexpr auto max_output_wait = std::chrono::seconds(5);

std::weak_ptr<LegacyClicker> live_instance;
std::atomic<int> running_workers{0};

Clock::duration click_interval(int bpm, int division)
{
    if (bpm <= 0 || division <= 0)
        return Clock::duration::zero();  // clicks nothing
    const double seconds = 60.0 / bpm / (division / 4.0);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void run_worker(std::shared_ptr<LegacyClickerState> state, std::uint64_t generation)
{
    std::unique_lock lock(state->beat_mutex);
    const auto ended = [&] { return state->generation != generation; };
    // The beats start when the output plays: those due while a device wakes up (a suspended
    // sink, a busy machine) would all be late, and sound at once when it does.
    const Clock::time_point give_up = Clock::now() + max_output_wait;
    while (!ended() && state->player && state->player->waiting_for_output() && Clock::now() < give_up)
        state->wake.wait_until(lock, std::min(Clock::now() + output_poll, give_up), ended);

    int count = 1;
    int bpm = state->bpm.load(std::memory_order_relaxed);
    int division = state->division.load(std::memory_order_relaxed);
    Clock::duration interval = click_interval(bpm, division);
    Clock::time_point last_due = Clock::now();
    Clock::time_point next_due = last_due;  // the first beat sounds at once

    while (!ended()) {
        const int new_bpm = state->bpm.load(std::memory_order_relaxed);
        const int new_division = state->division.load(std::memory_order_relaxed);
        if (new_bpm != bpm || new_division != division) {
            const bool was_silent = interval == Clock::duration::zero();
            bpm = new_bpm;
            division = new_division;
            interval = click_interval(bpm, division);
            // Measured from the last beat; a tempo that was zero starts at once.
            next_due = was_silent ? Clock::now() : last_due + interval;
        }

        const Clock::time_point now = Clock::now();
        const std::vector<int> &pattern = state->clicks_params;
        if (interval > Clock::duration::zero() && !pattern.empty() && now >= next_due) {
            // Due times stay on the grid, so the tempo holds however late the wake-up; a beat more
            // than a whole interval late starts the grid afresh instead of rushing to catch up.
            const Clock::time_point due = now - next_due >= interval ? now : next_due;
            const int count_to = int(pattern.size());
            const int strength = count <= count_to ? pattern[std::size_t(count - 1)] : pattern.back();
            if (strength > 0) {
                if (state->player)
                    state->player->play(strength, due);
                state->queue->push({count, strength});
            }
            if (count >= count_to)
                count = 0;
            ++count;
            last_due = due;
            next_due = due + interval;
        }

        const Clock::time_point wake_at = interval > Clock::duration::zero() && !pattern.empty()
                                              ? std::min(next_due, now + max_sleep)
                                              : now + max_sleep;
        state->wake.wait_until(lock, wake_at, ended);
    }
}

}  // namespace

LegacyClicker::LegacyClicker(PrivateTag) : state_(std::make_shared<LegacyClickerState>()) {}

std::shared_ptr<LegacyClicker> LegacyClicker::create(const ClickEngineSetup &setup, std::shared_ptr<ClickSoundPlayer> player)
{
    std::shared_ptr<LegacyClicker> engine = live_instance.lock();
    if (engine) {
        debug_print("Legacy ZeltoClicker already initialized");
    } else {
        engine = std::make_shared<LegacyClicker>(PrivateTag{});
        live_instance = engine;
    }
    engine->initialize(setup, std::move(player));
    return engine;
}

LegacyClicker::~LegacyClicker()
{
    end_worker();
    BeatPump::instance().remove_source(state_->queue.get());
    std::shared_ptr<ClickSoundPlayer> player;
    {
        std::lock_guard lock(state_->beat_mutex);
        player.swap(state_->player);
    }
    player.reset();  // here, on the GUI thread, even while the worker is still on its way out
    debug_print("Legacy ZeltoClicker DESTROYED");
}

void LegacyClicker::initialize(const ClickEngineSetup &setup, std::shared_ptr<ClickSoundPlayer> player)
{
    debug_print("Legacy ZeltoClicker ON");
    end_worker();  // the shell stops an engine before it asks again; a running one must not go on unseen
    BeatPump::instance().remove_source(state_->queue.get());
    destroyed_ = false;
    if (!player)
        player = make_qt_click_sound_player();
    for (const auto &[strength, pattern] : Const::SOUND_TABLE())
        player->load(strength, sound_path(pattern, setup.sample_name));
    std::shared_ptr<ClickSoundPlayer> previous;
    {
        std::lock_guard lock(state_->beat_mutex);
        state_->bpm = 0;
        state_->division = 0;
        state_->clicks_params.clear();
        previous = std::exchange(state_->player, std::move(player));
    }
    if (previous)
        previous->set_running(false);
}

void LegacyClicker::end_worker()
{
    {
        std::lock_guard lock(state_->beat_mutex);
        ++state_->generation;
    }
    state_->wake.notify_all();
    if (worker_started_) {
        worker_started_ = false;
        debug_print("Stopped Legacy ZeltoClicker");
    }
}

void LegacyClicker::start(int bpm, const QList<int> &clicks_params, int division)
{
    if (destroyed_)
        return;
    debug_print("Legacy ZeltoClicker starting");
    std::uint64_t generation;
    std::shared_ptr<ClickSoundPlayer> player;
    {
        std::lock_guard lock(state_->beat_mutex);
        state_->bpm = bpm;
        state_->clicks_params.assign(clicks_params.begin(), clicks_params.end());
        state_->division = division;
        generation = ++state_->generation;  // any earlier worker ends at once, without a join
        player = state_->player;
    }
    state_->wake.notify_all();
    if (worker_started_)
        debug_print("Stopped Legacy ZeltoClicker");
    // Asked at every start: the default output may have come or gone since.
    start_failed_ = player && !player->has_output();
    if (player)
        player->set_running(true);
    BeatPump::instance().add_source(state_->queue);
    running_workers.fetch_add(1, std::memory_order_relaxed);
    try {
        std::thread([state = state_, generation] {
            run_worker(state, generation);
            running_workers.fetch_sub(1, std::memory_order_release);
        }).detach();
    } catch (...) {
        running_workers.fetch_sub(1, std::memory_order_relaxed);
        throw;
    }
    worker_started_ = true;
}

void LegacyClicker::stop()
{
    if (destroyed_)
        return;
    end_worker();
    BeatPump::instance().remove_source(state_->queue.get());
    std::shared_ptr<ClickSoundPlayer> player;
    {
        std::lock_guard lock(state_->beat_mutex);
        player = state_->player;
    }
    if (player)
        player->set_running(false);
}

ClickEngine::Output LegacyClicker::output_state()
{
    if (destroyed_ || !worker_started_)
        return Output::playing;
    std::shared_ptr<ClickSoundPlayer> player;
    {
        std::lock_guard lock(state_->beat_mutex);
        player = state_->player;
    }
    return player ? player->output_state() : Output::playing;
}

void LegacyClicker::destroy()
{
    if (destroyed_)
        return;
    stop();
    destroyed_ = true;
    std::shared_ptr<ClickSoundPlayer> player;
    {
        std::lock_guard lock(state_->beat_mutex);
        player.swap(state_->player);
    }
    player.reset();  // the audio output goes with it
    if (live_instance.lock().get() == this)
        live_instance.reset();
}

void LegacyClicker::set_bpm(int value)
{
    if (!destroyed_)
        state_->bpm = value;
}

void LegacyClicker::set_clicks(const QList<int> &clicks_params)
{
    if (destroyed_)
        return;
    std::vector<int> pattern(clicks_params.begin(), clicks_params.end());
    std::lock_guard lock(state_->beat_mutex);
    state_->clicks_params.swap(pattern);
}

void LegacyClicker::set_division(int division)
{
    if (!destroyed_)
        state_->division = division;
}

std::size_t LegacyClicker::beats_dropped() const
{
    return state_->queue->dropped();
}

int LegacyClicker::live_workers()
{
    return running_workers.load(std::memory_order_acquire);
}
