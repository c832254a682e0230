/*
 * Holds state that the shell's parts share and signals each real change of it. Object pointers are
 * weak, so a destroyed object reads as null.
 */
#include "appcode/services/shell_state.h"

void ShellState::set_screen_locked(bool value)
{
    if (value == screen_locked_)
        return;
    screen_locked_ = value;
    emit screen_locked_changed();
}

void ShellState::set_lock_caller(QObject *value)
{
    if (value == lock_caller_)
        return;
    lock_caller_ = value;
    emit lock_caller_changed();
}

void ShellState::set_current_tab(QObject *value)
{
    if (value == current_tab_)
        return;
    current_tab_ = value;
    emit current_tab_changed();
}

void ShellState::register_label(QObject *widget)
{
    // A widget registered twice is kept once, so it rebuilds once per pass.
    if (widget && !labels.contains(widget))
        labels.append(widget);
}

void ShellState::relabel_all()
{
    labels.removeAll(nullptr);                        // widgets deleted since the last pass
    const QList<QPointer<QObject>> current = labels;  // a relabel may register further widgets
    // A widget deleted during the pass reads as null, and one without the Relabelling interface
    // fails the cast; both are skipped.
    for (const QPointer<QObject> &label : current)
        if (auto *widget = qobject_cast<Relabelling *>(label.data()))
            widget->reset_label();
}
