#pragma once
// The click engine without native code: a worker thread plays the click sounds through Qt Multimedia
// and hands each sounding beat to the beat pump.

#include "appcode/utils/clickers/beat_queue.h"
#include "appcode/utils/clickers/click_engine.h"

#include <QString>

#include <memory>

// Loads and plays the three click sounds.
class ClickSoundPlayer
{
public:
    virtual ~ClickSoundPlayer() = default;
    // GUI thread, at set-up. A file that does not load leaves its strength silent.
    virtual void load(int strength, const QString &path) = 0;
    // The engine's worker thread; must return at once.
    virtual void play(int strength) = 0;
};

// QSoundEffect objects living on a thread of their own, so a busy GUI thread does not delay a click.
std::shared_ptr<ClickSoundPlayer> make_qt_click_sound_player();

struct LegacyClickerState;

class LegacyClicker : public ClickEngine, public std::enable_shared_from_this<LegacyClicker>
{
public:
    static constexpr const char *display_name = "Legacy Zeltoclicker";

    // One live engine per process: while the last one is still held somewhere it is handed back and
    // set up again (settings reset, sounds reloaded). A null player means Qt Multimedia's.
    static std::shared_ptr<LegacyClicker> create(std::shared_ptr<ClickSoundPlayer> player = nullptr);
    ~LegacyClicker() override;

    QString name() const override { return QString::fromLatin1(display_name); }
    void start(int bpm, const QList<int> &clicks_params, int division) override;
    void stop() override;
    void destroy() override;
    void set_bpm(int value) override;
    void set_clicks(const QList<int> &clicks_params) override;
    void set_division(int division) override;

    // Beats that a full queue made the pump miss.
    std::size_t beats_dropped() const;

    struct PrivateTag {};
    explicit LegacyClicker(PrivateTag);

private:
    void initialize(std::shared_ptr<ClickSoundPlayer> player);
    void load_sound_table(ClickSoundPlayer &player);
    void end_worker();

    std::shared_ptr<LegacyClickerState> state_;
    bool destroyed_ = false;
};
