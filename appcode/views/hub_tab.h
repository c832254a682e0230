#pragma once
// What the hub and the shell use of a hub tab. Tabs differ in what they offer (the settings tab
// cannot play, only the concert tab has popups to close), so every optional member comes with a
// query and callers skip a tab that lacks it. The playing tabs also take pedal commands
// (PedalTarget, beside the playing state).

#include <QObject>

class HubTab
{
public:
    virtual ~HubTab() = default;

    // Run on every switch to the tab.
    virtual bool has_init() const { return false; }
    virtual void init() {}

    // A tab that can play has a playing flag and answers play_pause(force_stop).
    virtual bool can_play() const { return false; }
    virtual bool play() const { return false; }
    virtual void play_pause(bool force_stop) { Q_UNUSED(force_stop); }

    virtual bool has_close_all_popups() const { return false; }
    virtual void _close_all_popups() {}

    // Every tab rebuilds its header caption on a language change.
    virtual void reset_label() = 0;

    virtual bool has_lock_toggle() const { return false; }
    virtual void lock_toggle() {}
};

#define HubTab_iid "org.zeltamar.HubTab"
Q_DECLARE_INTERFACE(HubTab, HubTab_iid)

inline HubTab *as_hub_tab(QObject *object)
{
    return qobject_cast<HubTab *>(object);
}
