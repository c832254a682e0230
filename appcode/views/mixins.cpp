/*
 * Setters signal only on a real change, and on_enter() calls init() on each entry until something
 * sets initialized, which the empty base init() does not do.
 */
#include "appcode/views/mixins.h"

#include "appcode/views/helpers.h"

ZelScreen::ZelScreen(QQuickItem *parent) : QQuickItem(parent) {}

void ZelScreen::set_name(const QString &value)
{
    if (value == name_)
        return;
    name_ = value;
    emit name_changed();
}

void ZelScreen::set_initialized(bool value)
{
    if (value == initialized_)
        return;
    initialized_ = value;
    emit initialized_changed();
}

void ZelScreen::on_enter()
{
    if (!initialized_)
        init();
}

void ZelScreen::back()
{
    ScreenHelper::instance()->close();
}
