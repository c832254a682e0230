/*
 * Turns presses, releases, taps and pedal commands into changes of the playing state, whose own
 * change signals then bring the tempo field, the dots and the favourites up to date. Minus and
 * plus step at once; in tempo mode they also schedule a delayed call that starts a repeat if the
 * button is still held, and a release seen by the tab ends it. Each visit runs init, but only the
 * first sets up the helpers and opens the tab to pedal commands. Releases are noted on their way
 * to the controls, so that the tap button can use the time they happened.
 */
#include "appcode/views/metronome/metronome.h"

#include "appcode/log/log.h"
#include "appcode/views/metronome/setting_fields.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace {
bool is_mode(const QString &value)
{
    return value == QLatin1String("tempo") || value == QLatin1String("count_to") || value == QLatin1String("division");
}

bool ends_a_touch(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    // With two fingers down, lifting one arrives as an update and not as an end, so the points are
    // searched for a released one. Lifting either finger therefore ends a hold.
    case QEvent::TouchUpdate: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        for (const QEventPoint &point : touch->points())
            if (point.state() == QEventPoint::Released)
                return true;
        return false;
    }
    default:
        return false;
    }
}
}  // namespace

MetronomeTabbedPanelItem::MetronomeTabbedPanelItem(QQuickItem *parent)
    : HubPlayingTab(parent), favorites_(new FavoriteMixin(state(), this)),
      taptempo_(new TaptempoMixin([this](int tempo) { state()->set_current_tempo(tempo); }, this)),
      training_(new TrainingMixin(state(), this))
{
    // The copy starts equal to the state's pattern, so the first redraw emits nothing unless the
    // pattern has changed since.
    flashing_points_ = state()->clicks_params();
    connect(state(), &PlayingState::current_tempo_changed, this, &MetronomeTabbedPanelItem::on_current_tempo);
    connect(state(), &PlayingState::clicks_params_changed, this, &MetronomeTabbedPanelItem::on_clicks_params);
    connect(state(), &PlayingState::division_changed, this, &MetronomeTabbedPanelItem::on_division);
    // Releases on empty parts of the content reach the tab itself.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    // Sends the controls' pointer events through childMouseEventFilter first; without it a release
    // taken by a button would neither end the hold there nor be noted for the tap button.
    setFiltersChildMouseEvents(true);
}

void MetronomeTabbedPanelItem::set_clock(UiClock *clock)
{
    // Null brings back the system clock. The helpers get the same clock as the tab, so that tap
    // times converted here and times they read themselves agree.
    clock_ = clock ? clock : &UiClock::system();
    favorites_->set_clock(clock_);
    taptempo_->set_clock(clock_);
}

bool MetronomeTabbedPanelItem::set_mode(const QString &value)
{
    if (!is_mode(value))
        return false;
    if (value != mode_) {
        mode_ = value;
        emit mode_changed();
    }
    return true;
}

void MetronomeTabbedPanelItem::set_last_touch(QObject *value)
{
    if (value == last_touch_)
        return;
    last_touch_ = value;
    emit last_touch_changed();
}

void MetronomeTabbedPanelItem::set_tempo_field(LabelMetronomeTempo *field)
{
    tempo_field_ = field;
}

void MetronomeTabbedPanelItem::init()
{
    if (tempo_field_)
        tempo_field_->update_view();
    if (initialized_) {
        debug_print("already initialized");
        HubPlayingTab::init();  // the engine may have been replaced; a new router for this visit
        taptempo_->set_taptempo_precision();
        // Coming back through the tab strip breaks a pending double tap on a setting field.
        set_last_touch(nullptr);
        return;
    }
    HubPlayingTab::init();
    favorites_->init();
    taptempo_->init();
    training_->init();
    draw_flashing_points();
    // Set last, since has_command_mapping() answers with it: pedal commands are refused until the
    // helpers are ready.
    initialized_ = true;
    emit initialized_changed();
}

void MetronomeTabbedPanelItem::play_pause(bool force_stop)
{
    // A hold must not run the tempo to its limit behind another tab or a paused application.
    if (force_stop && (button_hold_ || hold_repeating()))
        stop_hold_button();
    HubPlayingTab::play_pause(force_stop);
    // Read after the base call, because a start that failed also leaves the flag off.
    if (!play())
        draw_flashing_points();
}

void MetronomeTabbedPanelItem::button_minus()
{
    // Set before the delayed call is scheduled, which starts no repeat if it finds the flag off.
    // With a step of 5, the press asks for 5 less at once, and after 0.5 s of holding a further 5
    // less is asked for every 0.1 s.
    set_button_hold(true);
    if (mode_ == QLatin1String("count_to")) {
        less_count();
    } else if (mode_ == QLatin1String("division")) {
        less_division();
    } else {
        less_tempo();
        // Not kept, never cancelled: a quick release and press again still repeats from the first.
        clock_->schedule_once(this, hold_button_delay, [this] { start_hold_button(&MetronomeTabbedPanelItem::less_tempo); });
    }
}

void MetronomeTabbedPanelItem::button_plus()
{
    set_button_hold(true);
    // Beats and division step once per press, however long it is held; only the tempo repeats.
    if (mode_ == QLatin1String("count_to")) {
        more_count();
    } else if (mode_ == QLatin1String("division")) {
        more_division();
    } else {
        more_tempo();
        clock_->schedule_once(this, hold_button_delay, [this] { start_hold_button(&MetronomeTabbedPanelItem::more_tempo); });
    }
}

void MetronomeTabbedPanelItem::start_hold_button(void (MetronomeTabbedPanelItem::*step)())
{
    // The diagnostic keeps its wording; the event shows as the clock's number for it.
    debug_print("self.hold_button_loop",
                hold_repeating() ? QStringLiteral("<ClockEvent %1>").arg(hold_button_loop_) : QStringLiteral("None"));
    // Several delayed calls can be pending. Pressed at 0 s, released at 0.2 s and pressed again at
    // 0.3 s, the first call starts the repeat at 0.5 s; the second, at 0.8 s, finds it running and
    // returns, so two repeats never run together.
    if (hold_repeating() || !button_hold_)
        return;
    hold_button_loop_ = clock_->schedule_interval(this, hold_button_interval, [this, step] { (this->*step)(); });
}

void MetronomeTabbedPanelItem::stop_hold_button()
{
    debug_print("loop killed");
    // Cleared even when no repeat runs yet: a delayed call still pending then finds the button up
    // and does nothing.
    set_button_hold(false);
    if (hold_repeating()) {
        clock_->cancel(hold_button_loop_);
        // hold_repeating() tests this value; left as it was, it would keep the next hold from
        // repeating.
        hold_button_loop_ = UiClock::no_event;
    }
}

void MetronomeTabbedPanelItem::less_count()
{
    state()->less_count();
}

void MetronomeTabbedPanelItem::more_count()
{
    state()->more_count();
}

void MetronomeTabbedPanelItem::less_division()
{
    state()->less_division();
}

void MetronomeTabbedPanelItem::more_division()
{
    state()->more_division();
}

void MetronomeTabbedPanelItem::less_tempo()
{
    // The step size is read at each call, so a toggle during a hold applies from the next repeat.
    state()->step_tempo(-change_by_);
}

void MetronomeTabbedPanelItem::more_tempo()
{
    state()->step_tempo(change_by_);
}

void MetronomeTabbedPanelItem::change_by_toggle()
{
    change_by_ = change_by_ == 5 ? 1 : 5;
    emit change_by_changed();
}

void MetronomeTabbedPanelItem::draw_flashing_points()
{
    if (draw_pending_)
        return;  // one rebuild per turn, from the pattern current when it runs
    draw_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a handler of it can ask for another rebuild.
            draw_pending_ = false;
            // A pattern changed and changed back before this runs leaves nothing to announce.
            if (flashing_points_ == state()->clicks_params())
                return;
            flashing_points_ = state()->clicks_params();
            emit flashing_points_changed();
        },
        Qt::QueuedConnection);
}

QString MetronomeTabbedPanelItem::get_division_label() const
{
    return state()->division_label();
}

void MetronomeTabbedPanelItem::on_current_tempo()
{
    const int tempo = state()->current_tempo();
    if (tempo_field_)
        tempo_field_->on_set_new_value(tempo);  // the dial goes on from the new tempo
    favorites_->_check_is_in_favorite();
}

void MetronomeTabbedPanelItem::on_clicks_params()
{
    draw_flashing_points();
    favorites_->_check_is_in_favorite();
}

void MetronomeTabbedPanelItem::on_division()
{
    // The dots follow the accent pattern alone, so a new division needs no redraw here.
    favorites_->_check_is_in_favorite();
}

bool MetronomeTabbedPanelItem::command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point at)
{
    // Play and tap tempo act on the press; their release does nothing but still returns true, as a
    // command that was taken.
    const bool press = state == PedalState::press;
    switch (function) {
    case PedalFunction::play:
        if (press)
            play_pause();
        return true;
    case PedalFunction::minus:
        if (press)
            button_minus();
        else
            stop_hold_button();  // a held pedal repeats as a held button does
        return true;
    case PedalFunction::plus:
        if (press)
            button_plus();
        else
            stop_hold_button();
        return true;
    case PedalFunction::tap_tempo:
        // The tap is timed by when the pedal moved, not by when the command got here.
        if (press)
            taptempo_->tap_tempo_at(clock_->at(at));
        return true;
    }
    return false;
}

void MetronomeTabbedPanelItem::set_button_hold(bool value)
{
    if (value == button_hold_)
        return;
    button_hold_ = value;
    emit button_hold_changed();
}

void MetronomeTabbedPanelItem::tap_tempo_button()
{
    // Two taps 500 ms apart mean 120 a minute; if the second were handled 40 ms late and timed
    // then, the gap would be 540 ms, about 111 a minute.
    if (release_at_)
        taptempo_->tap_tempo_at(clock_->at(*release_at_));
    else
        taptempo_->tap_tempo_button();
}

void MetronomeTabbedPanelItem::note_stamp(const QEvent *event)
{
    // The cast below is valid for pointer events only, and the filter can receive other kinds.
    if (!event->isPointerEvent())
        return;
    const auto *pointer = static_cast<const QPointerEvent *>(event);
    quint64 stamp = pointer->timestamp();
    bool release = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd;
    // A released point's own stamp replaces the event's, and it makes a touch update count as a
    // release. With several released points the last one in the list decides.
    for (const QEventPoint &point : pointer->points())
        if (point.state() == QEventPoint::Released) {
            stamp = point.timestamp();
            release = true;
        }
    // Every event teaches the device's clock; only a release is a tap's time.
    const InputStampClock::Clock::time_point moment = input_stamps_[pointer->pointingDevice()].moment_of(stamp);
    if (!release)
        return;
    release_at_ = moment;
    // The control's handler runs within this delivery; whatever comes after it is no release.
    QMetaObject::invokeMethod(
        this, [this] { release_at_.reset(); }, Qt::QueuedConnection);
}

bool MetronomeTabbedPanelItem::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // Noted before the control gets the event, so that release_at_ is already set when its handler
    // runs.
    note_stamp(event);
    if (ends_a_touch(event))
        stop_hold_button();
    return HubPlayingTab::childMouseEventFilter(item, event);  // the control still gets it
}

void MetronomeTabbedPanelItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();  // so that its release comes back here
}

void MetronomeTabbedPanelItem::mouseReleaseEvent(QMouseEvent *event)
{
    stop_hold_button();
    event->accept();
}

void MetronomeTabbedPanelItem::touchEvent(QTouchEvent *event)
{
    if (ends_a_touch(event))
        stop_hold_button();
    // Accepting the start of a touch keeps its updates and its end coming here; ignored, it would
    // bring no more events and a release could be missed.
    event->accept();
}
