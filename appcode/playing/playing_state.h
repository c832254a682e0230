#pragma once
// What a playing tab plays: tempo, accent pattern, division and the beat on show. Its buttons, the
// dial, tap tempo and the pedal table all change it here; the click engine follows every change.

#include "appcode/const.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ClickEngine;

class PlayingState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int current_tempo READ current_tempo WRITE set_current_tempo NOTIFY current_tempo_changed)
    Q_PROPERTY(QList<int> clicks_params READ clicks_params WRITE set_clicks_params NOTIFY clicks_params_changed)
    Q_PROPERTY(int count_to READ count_to NOTIFY count_to_changed)
    Q_PROPERTY(int division READ division WRITE set_division NOTIFY division_changed)
    Q_PROPERTY(QString division_label READ division_label NOTIFY division_changed)
    Q_PROPERTY(int current_beat READ current_beat WRITE set_current_beat NOTIFY current_beat_changed)

public:
    using MetronomeConst = Const::MetronomeConst;

    explicit PlayingState(QObject *parent = nullptr);

    int current_tempo() const { return current_tempo_; }
    // Never refused: above the maximum becomes the maximum, anything else out of range the minimum.
    void set_current_tempo(int tempo);

    const QList<int> &clicks_params() const { return clicks_params_; }
    // Refused (nothing changes, false) unless it has 1 to 12 entries, each a strength 0 to 3.
    bool set_clicks_params(const QList<int> &pattern);
    int count_to() const { return static_cast<int>(clicks_params_.size()); }

    int division() const { return division_; }
    // Refused (nothing changes, false) unless it is one of MetronomeConst's allowed divisions.
    bool set_division(int division);
    QString division_label() const;

    // A song's pattern and division as one change (the concert tab's songs). With `send` both go
    // to the engine even when unchanged, pattern first, so a running engine plays exactly this
    // song; without it the engine hears of neither. Either value refused: nothing changes (false).
    bool take_pattern_and_division(const QList<int> &pattern, int division, bool send);

    // Beat on show, from 1; 0 when no dot is lit. A beat beyond the pattern is refused.
    int current_beat() const { return current_beat_; }
    bool set_current_beat(int beat);

    // The engine is held weakly: the application may release it at any time, and then no call is
    // sent until the next one is given.
    void set_engine(std::weak_ptr<ClickEngine> engine);
    std::shared_ptr<ClickEngine> engine() const { return engine_.lock(); }

    // One step of one setting; a step past a bound does nothing.
    Q_INVOKABLE void less_count();
    Q_INVOKABLE void more_count();
    Q_INVOKABLE void less_division();
    Q_INVOKABLE void more_division();
    Q_INVOKABLE void step_tempo(int delta);
    // Writes one beat's strength (a tapped dot); an index outside the pattern or a strength
    // outside 0..3 is refused.
    Q_INVOKABLE bool set_strength_at(int index, int strength);

    // The engine starts from the current settings; false when it cannot be heard (no audio
    // output). Stopping also leaves every dot unlit.
    Q_INVOKABLE bool start_click();
    Q_INVOKABLE void stop_click();

    // A beat for a view with one dot (the concert tab); the router emits it on the GUI thread.
    void blink(int strength) { emit beat_blinked(strength); }

signals:
    void current_tempo_changed();
    void clicks_params_changed();
    void count_to_changed();
    void division_changed();
    void current_beat_changed();
    void beat_blinked(int strength);
    // The audio output went away while clicking (`lost`), or none could be opened after all: the
    // click is silent. Emitted once per start; the click is still to be stopped.
    void output_failed(bool lost);

private:
    void store_pattern(const QList<int> &pattern, bool send = true);

    int current_tempo_ = MetronomeConst::DEFAULT_TEMPO;
    QList<int> clicks_params_ = MetronomeConst::get_initial_click_order();
    int division_ = MetronomeConst::DEFAULT_DIVISION;
    int current_beat_ = 0;
    std::weak_ptr<ClickEngine> engine_;
    QTimer output_watch_;  // runs while the click started here runs
};
