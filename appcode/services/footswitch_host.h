#pragma once
// Holds the footswitch back-end of the running program: makes it from the stored device, connects
// it at start-up when the preference asks (retrying every 2 s until a device is stored), replaces
// it on reconnect and closes it. Its indicator state is what the hub's footswitch button shows.

#include "appcode/utils/footswitch/footswitch_backend.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class SettingsService;

class FootswitchHost : public QObject
{
    Q_OBJECT
public:
    explicit FootswitchHost(SettingsService &settings, QObject *parent = nullptr);
    ~FootswitchHost() override;

    FootswitchBackend *backend() const { return backend_.get(); }
    // None (invalid) without a stored device and while an attempt runs, else false or true.
    QVariant indicator() const { return indicator_; }

    // The stored device ("footswitch_settings" of the settings row).
    QVariantMap footswitch_settings;

    void init();
    void reconnect(bool autostart, bool connect_now);
    void disconnect_backend();
    // Closes a live connection at exit; errors are reported, never thrown.
    void close();

    QTimer *autostart_event() const { return autostart_event_.get(); }
    // Takes this back-end in place of the current one, unconnected as it is.
    void set_backend(std::unique_ptr<FootswitchBackend> backend);

signals:
    void backend_changed();
    void indicator_changed();

private:
    void set_indicator(const QVariant &state);

    SettingsService &settings_;
    std::unique_ptr<FootswitchBackend> backend_;
    std::unique_ptr<QTimer> autostart_event_;
    QVariant indicator_;
};
