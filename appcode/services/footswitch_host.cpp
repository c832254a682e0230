/*
 * Runs the life of one back-end object: init() loads the stored record and builds it, reconnect()
 * swaps in a fresh one, and close() or disconnect_backend() ends its connection but leaves the
 * object in place. The back-end reports its state through a signal into set_indicator() and reads
 * the program through the environment pointer that set_backend() gives it. The record in memory is
 * the working copy, and saving writes it to the settings row and, when there is a store, to that
 * as well.
 */
#include "appcode/services/footswitch_host.h"

#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/queries/setting.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/base.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/utils/stored_settings.h"

#include <exception>

FootswitchHost::FootswitchHost(SettingsService &settings, const QString &device, bool debug, QObject *parent)
    : QObject(parent), settings_(settings), device_(device), debug_(debug)
{
}

FootswitchHost::~FootswitchHost() = default;

void FootswitchHost::set_backend(std::unique_ptr<FootswitchBackend> backend)
{
    // The previous back-end is destroyed here, and its signal connection goes with it. A null
    // back-end is accepted and is announced too.
    backend_ = std::move(backend);
    if (backend_) {
        backend_->environment = this;
        connect(backend_.get(), &FootswitchBackend::indicator_changed, this, &FootswitchHost::set_indicator);
    }
    emit backend_changed();
}

void FootswitchHost::set_indicator(const QVariant &state)
{
    // Validity is compared as well as value, because an invalid state means no device or a running
    // attempt, while false means not connected.
    if (state == indicator_ && state.isValid() == indicator_.isValid())
        return;
    indicator_ = state;
    emit indicator_changed();
}

void FootswitchHost::store_footswitch_settings()
{
    // The in-memory settings row follows, so a store-less run reads back what it wrote.
    QVariantMap row = settings_.settings();
    // The row is a copy, so nothing changes for the service until set_settings() takes it back.
    row.insert(QStringLiteral("footswitch_settings"), store_values::from_json(footswitch_settings));
    settings_.set_settings(row);
    if (!settings_.queries)
        return;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["footswitch_settings"] = footswitch_settings;
    settings_.queries->update_settings(fields);
}

void FootswitchHost::save_midi_mapping(const nlohmann::ordered_json &mapping)
{
    footswitch_settings["midi_mapping"] = mapping;  // an existing entry keeps its place
    store_footswitch_settings();
}

void FootswitchHost::init()
{
    // Loaded before the back-end is built, so one that asks its environment finds the fresh
    // record.
    footswitch_settings = settings_.stored_json(QStringLiteral("footswitch_settings"));
    set_backend(init_footswitch(device_, debug_));
    // A stored device starts "not connected", so a press can connect it; without one, none.
    set_indicator(is_truthy(footswitch_entry(footswitch_settings, "connection")) ? QVariant(false) : QVariant());
    debug_print("FOOTSWITCH SETTINGS", store_values::from_json(footswitch_settings));
    // Drops the timer of an earlier init(), so two never run together and none is left if the
    // preference is now off.
    autostart_event_.reset();
    if (settings_.connect_footswitch_on_start() && is_truthy(footswitch_entry(footswitch_settings, "label"))) {
        debug_print("autoconnect footswitch");
        // Repeats until an attempt finds a stored device; that attempt cancels it.
        autostart_event_ = std::make_unique<QTimer>();
        autostart_event_->setInterval(2000);
        connect(autostart_event_.get(), &QTimer::timeout, this, [this] {
            try {
                // An exception must not escape into Qt's event loop. If start() throws, the lines
                // that cancel the timer are not reached, so the next tick tries again 2 s later.
                reconnect(true, false);
            } catch (const std::exception &e) {
                print_line(QStringLiteral("unexpected error handled: ") + QString::fromUtf8(e.what()));
            }
        });
        autostart_event_->start();
    }
}

// Replaces the back-end even when both flags are false; it is then left unstarted. Only an
// autostart attempt cancels the timer.
void FootswitchHost::reconnect(bool autostart, bool connect_now)
{
    if (!is_truthy(footswitch_entry(footswitch_settings, "label"))) {
        debug_print("footswitch not configured");
        return;  // a pending auto-connect stays scheduled
    }
    if (backend_ && backend_->connected)
        backend_->disconnect();
    set_backend(init_footswitch(device_, debug_));
    // Set before start(), so the attempt already runs with it.
    backend_->silent = autostart;
    if (autostart || connect_now)
        backend_->start();
    if (autostart && autostart_event_) {
        // This may run inside the timer's own tick: stop it now, release it once the tick is over.
        autostart_event_->stop();
        autostart_event_.release()->deleteLater();
    }
}

void FootswitchHost::disconnect_backend()
{
    // Read afresh, so the record in memory matches the stored one again; the back-end stays and
    // can still be queried.
    footswitch_settings = settings_.stored_json(QStringLiteral("footswitch_settings"));
    if (backend_)
        backend_->disconnect();
}

void FootswitchHost::close()
{
    if (!backend_)
        return;
    try {
        debug_print("closing footswitch connection");
        backend_->disconnect();
    } catch (const std::exception &e) {
        print_line(QString::fromUtf8(e.what()));
    } catch (...) {
        print_line(QStringLiteral("unknown error while closing the footswitch"));
    }
}

void FootswitchHost::set_capture_midi_note_for_mapper(bool value)
{
    if (value == capture_armed_)
        return;
    capture_armed_ = value;
    emit capture_midi_note_for_mapper_changed();
}

void FootswitchHost::set_last_captured_midi_message(const QVariant &value)
{
    captured_message_ = value;  // every capture counts, even a repeated note
    emit last_captured_midi_message_changed();
}

void FootswitchHost::capture(const ZeltoMidiMessage &message)
{
    // The armed flag is left as it is, so later messages can be captured until it is cleared.
    set_last_captured_midi_message(QVariant::fromValue(message));
}

void FootswitchHost::show_error(const QString &message)
{
    // Until a reporter is wired, the message goes to the log instead of being lost.
    if (error_reporter_)
        error_reporter_(message);
    else
        print_line(message);
}
