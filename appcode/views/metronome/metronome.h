#pragma once
// The metronome tab: tempo, beats, division and accents stepped with minus and plus (the tempo also
// held to repeat, turned on its dial, tapped, or stepped by pedals), the click started and stopped,
// one dot per beat, favourites, the tempo step and the screen lock. What it plays lives in the
// playing state it shares with its engine; the layout lives in MetronomeTabbedPanelItem.qml.

#include "appcode/playing/pedal.h"
#include "appcode/utils/ui_clock.h"
#include "appcode/views/hub_playing_tab.h"
#include "appcode/views/metronome/mixin_favorite.h"
#include "appcode/views/metronome/mixin_taptempo.h"
#include "appcode/views/metronome/mixin_training.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class LabelMetronomeTempo;
class QPointingDevice;

class MetronomeTabbedPanelItem : public HubPlayingTab, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
    QML_NAMED_ELEMENT(MetronomeTabbedPanelItemBase)
    // What minus and plus change: "tempo", "count_to" or "division"; the setting fields write it.
    Q_PROPERTY(QString mode READ mode WRITE set_mode NOTIFY mode_changed)
    Q_PROPERTY(bool button_hold READ button_hold NOTIFY button_hold_changed)
    // The tempo step of minus and plus: 1, or 5 after change_by_toggle.
    Q_PROPERTY(int change_by READ change_by NOTIFY change_by_changed)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initialized_changed)
    // The setting field pressed last; none after the tab was left and shown again.
    Q_PROPERTY(QObject *last_touch READ last_touch WRITE set_last_touch NOTIFY last_touch_changed)
    // The accent pattern the row of dots was last drawn from.
    Q_PROPERTY(QList<int> flashing_points READ flashing_points NOTIFY flashing_points_changed)
    Q_PROPERTY(FavoriteMixin *favorites READ favorites CONSTANT)
    Q_PROPERTY(TaptempoMixin *taptempo READ taptempo CONSTANT)
    Q_PROPERTY(TrainingMixin *training READ training CONSTANT)

public:
    static constexpr double hold_button_delay = 0.5;  // seconds held before the tempo repeats
    static constexpr double hold_button_interval = 0.1;

    explicit MetronomeTabbedPanelItem(QQuickItem *parent = nullptr);

    VisualClicker::Mode metronome_mode() const override { return VisualClicker::Mode::metronome; }

    // Time for the hold repeat, tap tempo and the favourites' pause; the system clock by default.
    // Its calls are tied to the tab and never run after it is gone.
    void set_clock(UiClock *clock);
    UiClock *clock() const { return clock_; }

    QString mode() const { return mode_; }
    // Refused (nothing changes, false) unless it is one of the three modes.
    bool set_mode(const QString &value);
    bool button_hold() const { return button_hold_; }
    int change_by() const { return change_by_; }
    bool initialized() const { return initialized_; }
    QObject *last_touch() const { return last_touch_; }
    void set_last_touch(QObject *value);
    const QList<int> &flashing_points() const { return flashing_points_; }
    FavoriteMixin *favorites() const { return favorites_; }
    TaptempoMixin *taptempo() const { return taptempo_; }
    TrainingMixin *training() const { return training_; }
    bool hold_repeating() const { return hold_button_loop_ != UiClock::no_event; }

    // The tempo field registers itself: the tab refreshes its dial and hands it every new tempo.
    void set_tempo_field(LabelMetronomeTempo *field);

    // Every switch to the tab; the first one also sets the tab up.
    Q_INVOKABLE void init() override;
    // A forced stop (the hub leaving the tab, the application pausing) also ends a hold.
    Q_INVOKABLE void play_pause(bool force_stop = false) override;

    Q_INVOKABLE void button_minus();
    Q_INVOKABLE void button_plus();
    Q_INVOKABLE void stop_hold_button();
    // Starts repeating `step` every 0.1 s, when no repeat runs and the button is still held.
    void start_hold_button(void (MetronomeTabbedPanelItem::*step)());

    Q_INVOKABLE void less_count();
    Q_INVOKABLE void more_count();
    Q_INVOKABLE void less_division();
    Q_INVOKABLE void more_division();
    Q_INVOKABLE void less_tempo();
    Q_INVOKABLE void more_tempo();

    Q_INVOKABLE void change_by_toggle();
    // Rebuilds the row of dots from the pattern at the GUI thread's next turn.
    Q_INVOKABLE void draw_flashing_points();
    Q_INVOKABLE QString get_division_label() const;

    // The tap button's release: a tap at the time of the release being delivered, else now.
    Q_INVOKABLE void tap_tempo_button();
    Q_INVOKABLE void toggle_favorite() { favorites_->toggle_favorite(); }

    // All four functions, from the first init on; before it the tab takes no pedal commands.
    bool has_command_mapping() const override { return initialized_; }
    using PedalTarget::command_mapping;
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point at) override;

signals:
    void mode_changed();
    void button_hold_changed();
    void change_by_changed();
    void initialized_changed();
    void last_touch_changed();
    void flashing_points_changed();

protected:
    // Every release on the tab's content ends a hold, whichever control it ends on.
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;

private:
    void set_button_hold(bool value);
    void on_current_tempo();
    void on_clicks_params();
    void on_division();
    // Learns the input clock from a pointer event on its way to a control; keeps when a release
    // happened while it is delivered, for the tap button it may reach.
    void note_stamp(const QEvent *event);

    UiClock *clock_ = &UiClock::system();
    QString mode_ = QStringLiteral("tempo");
    bool button_hold_ = false;
    int change_by_ = 1;
    bool initialized_ = false;
    QPointer<QObject> last_touch_;
    QList<int> flashing_points_;
    bool draw_pending_ = false;
    UiClock::EventId hold_button_loop_ = UiClock::no_event;
    QPointer<LabelMetronomeTempo> tempo_field_;
    FavoriteMixin *favorites_;
    TaptempoMixin *taptempo_;
    TrainingMixin *training_;
    // Stamps of each input device on the steady clock, and the release now being delivered.
    QHash<const QPointingDevice *, InputStampClock> input_stamps_;
    std::optional<InputStampClock::Clock::time_point> release_at_;
};
