#pragma once
// The metronome tab as a hub tab; its controls come with the metronome itself.

#include "appcode/views/hub_playing_tab.h"

class MetronomeTabbedPanelItem : public HubPlayingTab
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MetronomeTabbedPanelItemBase)
public:
    explicit MetronomeTabbedPanelItem(QQuickItem *parent = nullptr) : HubPlayingTab(parent) {}
    // Its beat lights one dot of its row.
    VisualClicker::Mode metronome_mode() const override { return VisualClicker::Mode::metronome; }
};
