#pragma once
// The beat router of one hub tab: turns each beat into what that tab shows.

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class VisualClicker
{
public:
    // Runs on the GUI thread; reads the view's "metronome_mode" to pick the handler.
    explicit VisualClicker(QObject *root);
    virtual ~VisualClicker() = default;

    // One beat (number from 1, strength). Called on the GUI thread by the beat pump, which already
    // waited for the frame: the handlers change the dots at once.
    virtual void update(int count, int strength);

    void handle_metronome_flashing_dots(int count = 1, int strength = 1);
    void handle_concert_flashing_dot(int count = 1, int strength = 1);

    QObject *root() const { return root_; }
    QQuickItem *flashing_container() const { return flashing_container_; }

private:
    using Handler = void (VisualClicker::*)(int, int);

    QPointer<QObject> root_;
    Handler flashing_function_ = nullptr;
    QPointer<QQuickItem> flashing_container_;
};
