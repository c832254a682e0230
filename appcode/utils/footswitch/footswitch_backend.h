#pragma once
// What the shell uses of a footswitch back-end; the back-ends themselves live beside this file.

#include "appcode/utils/footswitch/midi_message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

// One device that a discovery found.
struct FootswitchDevice
{
    QString label;       // what the device list shows
    QString address;     // what the back-end opens it by
    QString connection;  // kind of link: "MIDI"
    bool operator==(const FootswitchDevice &) const = default;
    QVariantMap to_map() const;
};

class PedalMapping;

// What a back-end reaches of the running program. Called on the GUI thread only.
class FootswitchEnvironment
{
public:
    virtual ~FootswitchEnvironment() = default;
    // The stored device and mapping ("footswitch_settings"), as they are now, in stored key order.
    virtual const nlohmann::ordered_json &current_footswitch_settings() const = 0;
    // Its "midi_mapping", decoded once per change of it.
    virtual const PedalMapping &pedal_mapping() = 0;
    // While the mapping popup captures, messages go to capture() and run no command.
    virtual bool capture_armed() const = 0;
    virtual void capture(const ZeltoMidiMessage &message) = 0;
    // The hub tab on show, or null; pedal commands go to it when it is a PedalTarget.
    virtual QObject *current_tab() const = 0;
    virtual void show_error(const QString &message) = 0;
};

class FootswitchBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FootswitchBackend() override = default;

    bool connected = false;  // true while a connection is open
    bool silent = false;     // set before start(): a failed attempt shows no error
    // Set by the shell before start(); null leaves the back-end with an empty record and no tab.
    FootswitchEnvironment *environment = nullptr;

    virtual void start() = 0;
    // Closes the connection; an error while closing reaches the caller as an exception.
    virtual void disconnect() = 0;
    // The devices this back-end can open, in the order found.
    virtual QList<FootswitchDevice> discover_devices() { return {}; }
    // The file of the program's module this back-end needs but could not load, or empty.
    virtual QString missing_module() const { return {}; }

signals:
    // What the hub's indicator shows: none (invalid) while an attempt runs, true connected, false
    // not connected.
    void indicator_changed(const QVariant &state);

protected:
    // The steps of a connection attempt as the indicator shows them. Presses are ignored while
    // an attempt runs; one that fails ends at "not connected", so the user can try again.
    void report_attempt() { emit indicator_changed(QVariant()); }
    // The indicator turns before connected, as the back-ends' open does.
    void report_opened()
    {
        emit indicator_changed(true);
        connected = true;
    }
    void report_open_failed()
    {
        connected = false;
        emit indicator_changed(false);
    }
};
