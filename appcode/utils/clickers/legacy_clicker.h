#pragma once
// The click engine without native code: a worker thread keeps the beats on their due times, a sound
// player (Qt Multimedia's) sounds them, and the beat pump shows them. On a busy machine a beat may
// sound late, never not at all, and a late one never crowds the next.

#include "appcode/playing/beat_queue.h"
#include "appcode/playing/click_engine.h"
#include "appcode/utils/clickers/sound_player.h"

#include <QString>

#include <memory>

struct LegacyClickerState;

class LegacyClicker : public ClickEngine, public std::enable_shared_from_this<LegacyClicker>
{
public:
    static constexpr const char *display_name = "Legacy Zeltoclicker";

    // One live engine per process: while the last one is still held somewhere it is handed back and
    // set up again (settings reset, sounds of `setup.sample_name` reloaded). A null player means
    // Qt Multimedia's.
    static std::shared_ptr<LegacyClicker> create(const ClickEngineSetup &setup,
                                                 std::shared_ptr<ClickSoundPlayer> player = nullptr);
    ~LegacyClicker() override;

    QString name() const override { return QString::fromLatin1(display_name); }
    void start(int bpm, const QList<int> &clicks_params, int division) override;
    void stop() override;
    void destroy() override;
    void set_bpm(int value) override;
    void set_clicks(const QList<int> &clicks_params) override;
    void set_division(int division) override;
    bool start_failed() const override { return start_failed_; }
    Output output_state() override;

    // Beats that a full queue made the pump miss.
    std::size_t beats_dropped() const;
    // Worker threads of every engine that have not ended yet; an ended run's worker ends within
    // moments of its stop, without anyone waiting for it.
    static int live_workers();

    struct PrivateTag
    {};
    explicit LegacyClicker(PrivateTag);

private:
    void initialize(const ClickEngineSetup &setup, std::shared_ptr<ClickSoundPlayer> player);
    // Ends the running worker's run, if any; it leaves on its own and is never waited for.
    void end_worker();

    std::shared_ptr<LegacyClickerState> state_;
    bool destroyed_ = false;
    bool worker_started_ = false;
    bool start_failed_ = false;
};
