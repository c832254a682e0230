#pragma once
// What the shell uses of a footswitch back-end; the back-ends themselves live beside this file.

#include <QObject>
#include <QVariant>

class FootswitchBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FootswitchBackend() override = default;

    bool connected = false;  // true while a connection is open
    bool silent = false;     // set before start(): a failed attempt shows no error

    virtual void start() = 0;
    // Closes the connection; an error while closing reaches the caller as an exception.
    virtual void disconnect() = 0;

signals:
    // What the hub's indicator shows: none (invalid) while an attempt runs, true connected, false
    // not connected.
    void indicator_changed(const QVariant &state);

protected:
    // The steps of a connection attempt as the indicator shows them. Presses are ignored while
    // an attempt runs; one that fails ends at "not connected", so the user can try again.
    void report_attempt() { emit indicator_changed(QVariant()); }
    void report_opened()
    {
        connected = true;
        emit indicator_changed(true);
    }
    void report_open_failed()
    {
        connected = false;
        emit indicator_changed(false);
    }
};
