#pragma once
// The hub: the main screen with the metronome, concert and settings tabs and the footswitch
// indicator. It keeps MainApp.current_tab on the tab on show and runs the switch protocol on
// every change of tab.

#include "appcode/views/hub_menu_button.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class HubTab;

class HubScreen : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HubScreenBase)
    // The panel's tabs in header order; the layout fills it.
    Q_PROPERTY(QList<QObject *> tab_items READ tab_items WRITE set_tab_items NOTIFY tab_items_changed)
    // Index of the panel's current tab; the tab bar writes it on a tap.
    Q_PROPERTY(int current_index READ current_index WRITE set_current_index NOTIFY current_index_changed)

public:
    explicit HubScreen(QQuickItem *parent = nullptr);

    const QList<QObject *> &tab_items() const { return tab_items_; }
    // A tab that arrives after the set-up (made when first shown) is registered for relabelling.
    void set_tab_items(const QList<QObject *> &items);
    int current_index() const { return current_index_; }
    void set_current_index(int index);
    QObject *tab_at(int index) const;

    // Registers the tabs for relabelling, records the first tab as current and runs its init.
    // Runs once, when the layout is complete; forces no stop and closes nothing.
    void setup();

    // The four handlers of a change of the current tab, run in this order. `parent` is the hub
    // (null when setup calls one itself) and `tab` the new current tab.
    void prepopulate_tabs(QObject *parent, QObject *tab);
    void stop_all_clickers(QObject *parent, QObject *tab);
    void close_all_popups(QObject *parent, QObject *tab);
    void set_root_tab(QObject *parent, QObject *tab);

signals:
    void tab_items_changed();
    void current_index_changed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // Keys meant for a control of the hub end here, Escape and Back aside: a tapped button or tab
    // header keeps the keyboard focus, and a page-turner pedal or a stray key must not press the
    // button or switch the tab (which stops the click).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> watched_window_;
    QList<QObject *> tab_items_;
    int current_index_ = 0;
    bool set_up_ = false;
};

// Stands in for a hub tab that has not been made yet: it carries the tab's glyph and caption for
// the tab bar, relabelled like the tab itself, and offers nothing else (no init, no play).
class HubTabStandIn : public HubMenuButton
{
    Q_OBJECT
    QML_ELEMENT
public:
    using HubMenuButton::HubMenuButton;
};
