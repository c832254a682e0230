#pragma once
// The settings tab as a hub tab: it cannot play, lock or take pedal commands.

#include "appcode/widgets/hub_menu_button.h"

class SettingsTabbedPanelItem : public HubMenuButton
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsTabbedPanelItemBase)
public:
    explicit SettingsTabbedPanelItem(QQuickItem *parent = nullptr) : HubMenuButton(parent) {}
};
