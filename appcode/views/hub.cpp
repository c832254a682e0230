/*
 * Runs the hub's change of tab: the new index is stored and announced first, then the new tab's
 * init runs, tabs that can play are force-stopped, popups are closed, and last the application
 * learns which tab is current. Until the set-up, a tab list or an index is only stored and
 * announced, so the layout may fill them in either order; its completion then runs the set-up
 * once. Besides this, the hub filters the key events of whichever window it sits in.
 */
#include "appcode/views/hub.h"

#include "appcode/views/hub_tab.h"
#include "main_app.h"

#include <QKeyEvent>

HubScreen::HubScreen(QQuickItem *parent) : QQuickItem(parent) {}

void HubScreen::set_tab_items(const QList<QObject *> &items)
{
    if (items == tab_items_)
        return;
    tab_items_ = items;
    if (set_up_) {
        if (MainApp *app = MainApp::instance()) {
            for (QObject *tab : std::as_const(tab_items_))
                app->shell().register_label(tab);  // a second registration is ignored
        }
    }
    emit tab_items_changed();
}

QObject *HubScreen::tab_at(int index) const
{
    // An index outside the list gives null, which the handlers accept: as_hub_tab turns it into
    // null, so no init runs, and MainApp is given a null tab.
    return (index >= 0 && index < tab_items_.size()) ? tab_items_.at(index) : nullptr;
}

void HubScreen::set_current_index(int index)
{
    if (index == current_index_)
        return;  // a tap on the header already on show runs nothing
    current_index_ = index;
    emit current_index_changed();
    if (!set_up_)
        return;
    QObject *tab = tab_at(index);
    prepopulate_tabs(this, tab);
    stop_all_clickers(this, tab);
    close_all_popups(this, tab);
    set_root_tab(this, tab);
}

void HubScreen::componentComplete()
{
    QQuickItem::componentComplete();
    setup();
}

void HubScreen::setup()
{
    if (set_up_)
        return;
    set_up_ = true;
    if (MainApp *app = MainApp::instance()) {
        for (QObject *tab : std::as_const(tab_items_))
            app->shell().register_label(tab);
    }
    QObject *tab = tab_at(current_index_);
    // At the start the tab is recorded as current before its init runs, the reverse of the order
    // on a switch.
    set_root_tab(nullptr, tab);
    prepopulate_tabs(nullptr, tab);
}

void HubScreen::prepopulate_tabs(QObject *, QObject *tab)
{
    if (HubTab *t = as_hub_tab(tab); t && t->has_init())
        t->init();
}

void HubScreen::stop_all_clickers(QObject *, QObject *)
{
    // The new tab is stopped too, after its init has run.
    for (QObject *object : std::as_const(tab_items_))
        if (HubTab *t = as_hub_tab(object); t && t->can_play())
            t->play_pause(true);
}

void HubScreen::close_all_popups(QObject *, QObject *)
{
    for (QObject *object : std::as_const(tab_items_))
        if (HubTab *t = as_hub_tab(object); t && t->has_close_all_popups())
            t->_close_all_popups();
}

void HubScreen::set_root_tab(QObject *, QObject *tab)
{
    if (MainApp *app = MainApp::instance())
        app->set_current_tab(tab);
}

void HubScreen::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The old window must lose the filter before the pointer moves on, or its keys would still
        // pass through here. The new window is null when the hub leaves its scene.
        if (watched_window_)
            watched_window_->removeEventFilter(this);
        watched_window_ = value.window;
        if (watched_window_)
            watched_window_->installEventFilter(this);
    }
    QQuickItem::itemChange(change, value);
}

bool HubScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != watched_window_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QQuickItem::eventFilter(watched, event);
    QQuickItem *focus = watched_window_->activeFocusItem();
    if (!focus || (focus != this && !isAncestorOf(focus)))
        return false;  // a form, popup or other screen has the keys
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key != Qt::Key_Escape && key != Qt::Key_Back;
}
