#pragma once
// Holds the footswitch back-end of the running program: makes it from the stored device, connects
// it at start-up when the preference asks (retrying every 2 s until a device is stored), replaces
// it on reconnect and closes it. Its indicator state is what the hub's footswitch button shows.
// It is also what a back-end reaches of the program: the stored record, the mapping popup's
// capture, the tab on show and the error overlay.

#include "appcode/utils/footswitch/base.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class SettingsService;

class FootswitchHost : public QObject, public FootswitchEnvironment
{
    Q_OBJECT
public:
    // `device` picks the back-end (init_footswitch); `debug` goes to the Android bridge.
    explicit FootswitchHost(SettingsService &settings, const QString &device = QStringLiteral("linux"), bool debug = false,
                            QObject *parent = nullptr);
    ~FootswitchHost() override;

    FootswitchBackend *backend() const { return backend_.get(); }
    // None (invalid) without a stored device and while an attempt runs, else false or true.
    QVariant indicator() const { return indicator_; }
    // What the hub's indicator shows; the device screen sets it after a choice.
    void set_indicator(const QVariant &state);

    // The stored device ("footswitch_settings" of the settings row), in stored key order: of two
    // functions on one code the later one in the mapping wins.
    nlohmann::ordered_json footswitch_settings = nlohmann::ordered_json::object();
    // Writes the whole record to the settings row, its keys in their order.
    void store_footswitch_settings();
    // The mapping popup's Save: the new "midi_mapping", stored with the device.
    void save_midi_mapping(const nlohmann::ordered_json &mapping);

    void init();
    void reconnect(bool autostart, bool connect_now);
    void disconnect_backend();
    // Closes a live connection at exit; errors are reported, never thrown.
    void close();

    QTimer *autostart_event() const { return autostart_event_.get(); }
    // Takes this back-end in place of the current one, unconnected as it is.
    void set_backend(std::unique_ptr<FootswitchBackend> backend);

    // The mapping popup's capture: while armed, each decoded message is stored here instead of
    // running a command. Every store notifies, even of an equal message.
    bool capture_midi_note_for_mapper() const { return capture_armed_; }
    void set_capture_midi_note_for_mapper(bool value);
    QVariant last_captured_midi_message() const { return captured_message_; }
    void set_last_captured_midi_message(const QVariant &value);

    // Told by the application on every change of the hub tab on show.
    void set_current_tab(QObject *tab) { current_tab_ = tab; }
    // Wired by the application: the error overlay.
    void set_error_reporter(std::function<void(const QString &)> reporter) { error_reporter_ = std::move(reporter); }

    // FootswitchEnvironment, for the back-ends (GUI thread).
    const nlohmann::ordered_json &current_footswitch_settings() const override { return footswitch_settings; }
    const PedalMapping &pedal_mapping() override { return decoded_mapping_.of(footswitch_settings); }
    bool capture_armed() const override { return capture_armed_; }
    void capture(const ZeltoMidiMessage &message) override;
    QObject *current_tab() const override { return current_tab_; }
    void show_error(const QString &message) override;

signals:
    void backend_changed();
    void indicator_changed();
    void capture_midi_note_for_mapper_changed();
    void last_captured_midi_message_changed();

private:
    SettingsService &settings_;
    QString device_;
    bool debug_;
    std::unique_ptr<FootswitchBackend> backend_;
    std::unique_ptr<QTimer> autostart_event_;
    QVariant indicator_;
    bool capture_armed_ = false;
    QVariant captured_message_;
    DecodedPedalMapping decoded_mapping_;
    QPointer<QObject> current_tab_;
    std::function<void(const QString &)> error_reporter_;
};
