#pragma once
// Training mode: a setup chosen in its popup, a randomize toggle and a random accent pattern. No
// control of the tab reaches it yet and nothing of the click depends on it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QVariantMap>

class PlayingState;
class TrainingPopupState;

class TrainingMixin : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantMap training_setup READ training_setup NOTIFY training_setup_changed)
    Q_PROPERTY(bool randomize_clicks READ randomize_clicks NOTIFY randomize_clicks_changed)
    // What a training control would show: on when the setup held entries as the popup opened.
    Q_PROPERTY(bool training_button_enabled READ training_button_enabled NOTIFY training_button_enabled_changed)
    Q_PROPERTY(TrainingPopupState *training_popup READ training_popup NOTIFY training_popup_changed)

public:
    // Chooses the pattern that set_random_click draws; nothing changes it.
    static constexpr bool randomize_strength = false;

    explicit TrainingMixin(PlayingState *state, QObject *parent = nullptr);

    const QVariantMap &training_setup() const { return training_setup_; }
    // Written only by the popup's start and disable.
    void set_training_setup(const QVariantMap &value);
    bool randomize_clicks() const { return randomize_clicks_; }
    bool training_button_enabled() const { return training_button_enabled_; }
    TrainingPopupState *training_popup() const { return training_popup_; }

    // Makes the tab's one popup.
    void init();
    Q_INVOKABLE void training_button();
    Q_INVOKABLE void randomize_clicks_button();
    // Draws a pattern and gives it to the tab, at the GUI thread's next turn, from any thread.
    Q_INVOKABLE void set_random_click();

    // One entry 2 and then 1s, 1 to 11 beats (one beat twice as likely as any other length); with
    // `strength`, 1 to 11 strengths drawn from 0..3. Never empty.
    static QList<int> random_click_pattern(QRandomGenerator &generator, bool strength);

signals:
    void training_setup_changed();
    void randomize_clicks_changed();
    void training_button_enabled_changed();
    void training_popup_changed();

private:
    QPointer<PlayingState> state_;
    QVariantMap training_setup_;
    bool randomize_clicks_ = false;
    bool training_button_enabled_ = false;
    TrainingPopupState *training_popup_ = nullptr;  // a child, made by init
};
