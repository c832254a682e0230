#pragma once
// The shell's own state: the screen lock and who holds it, the tab on show, the widgets rebuilt on
// a language change, and error messages waiting for the window to show them.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// A widget whose texts are rebuilt after a language switch or a change of the caption preference.
class Relabelling
{
public:
    virtual ~Relabelling() = default;
    virtual void reset_label() = 0;
};
#define Relabelling_iid "org.zeltamar.Relabelling"
Q_DECLARE_INTERFACE(Relabelling, Relabelling_iid)

class ShellState : public QObject
{
    Q_OBJECT
public:
    explicit ShellState(QObject *parent = nullptr) : QObject(parent) {}

    bool screen_locked() const { return screen_locked_; }
    void set_screen_locked(bool value);
    QObject *lock_caller() const { return lock_caller_; }
    void set_lock_caller(QObject *value);
    QObject *current_tab() const { return current_tab_; }
    void set_current_tab(QObject *value);

    // Held weakly: a secondary screen's widgets go with it.
    QList<QPointer<QObject>> labels;
    void register_label(QObject *widget);
    // Every registered widget that is still there rebuilds its texts.
    void relabel_all();

signals:
    void screen_locked_changed();
    void lock_caller_changed();
    void current_tab_changed();

private:
    bool screen_locked_ = false;
    QPointer<QObject> lock_caller_;
    QPointer<QObject> current_tab_;
};
