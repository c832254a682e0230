/*
 * Works out a hub tab's header caption from its label and the caption preference, once when the
 * layout is complete and again whenever reset_label is called; set_label alone leaves the caption
 * as it was.
 */
#include "appcode/widgets/hub_menu_button.h"

#include "appcode/utils/misc.h"

HubMenuButton::HubMenuButton(QQuickItem *parent) : QQuickItem(parent) {}

void HubMenuButton::set_icon(const QString &value)
{
    if (value == icon_)
        return;
    icon_ = value;
    emit icon_changed();
}

void HubMenuButton::set_label(const QString &value)
{
    if (value == label_)
        return;
    label_ = value;
    emit label_changed();
}

void HubMenuButton::reset_label()
{
    const QVariant show = get_preference(QStringLiteral("show_labels_on_icons"));
    // A preference that was never stored is invalid and counts as on.
    const QString text = (!show.isValid() || show.toBool()) ? label_ : QString();
    if (text == header_label_)
        return;
    header_label_ = text;
    emit header_label_changed();
}

void HubMenuButton::componentComplete()
{
    QQuickItem::componentComplete();
    reset_label();  // once the layout has given the tab its label
}
