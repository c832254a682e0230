#pragma once
// The concert tab as a hub tab; its playlist controls come with concert mode itself.

#include "appcode/views/hub_playing_tab.h"

class ConcertTabbedPanelItem : public HubPlayingTab
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ConcertTabbedPanelItemBase)
public:
    explicit ConcertTabbedPanelItem(QQuickItem *parent = nullptr) : HubPlayingTab(parent) {}
    // Its beat blinks its single dot.
    VisualClicker::Mode metronome_mode() const override { return VisualClicker::Mode::concert; }
};
