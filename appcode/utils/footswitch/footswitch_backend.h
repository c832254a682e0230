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
    // What the hub's indicator shows: true connected, false not connected.
    void indicator_changed(const QVariant &state);
};
