/*
 * A popup box whose three texts are looked up in translation at construction and can be replaced
 * later; its action asks for the login popup by signal, then closes the box.
 */
#include "appcode/widgets/not_logged_in_box.h"

#include "kivy_translate/kvtranslate.h"

NotLoggedInBox::NotLoggedInBox(QQuickItem *parent)
    : PopupBox(parent), text_(Trans::_("You have to be logged in")), action_text_(Trans::_("Log in")),
      ok_text_(Trans::_("Close"))
{
}

void NotLoggedInBox::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void NotLoggedInBox::set_action_text(const QString &value)
{
    if (value == action_text_)
        return;
    action_text_ = value;
    emit action_text_changed();
}

void NotLoggedInBox::set_ok_text(const QString &value)
{
    if (value == ok_text_)
        return;
    ok_text_ = value;
    emit ok_text_changed();
}

void NotLoggedInBox::open_login_popup()
{
    // Directly connected receivers run before this box is dismissed.
    emit login_popup_requested(Trans::_("Online account"));
    dismiss();
}
