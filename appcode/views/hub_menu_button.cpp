/*
 * Builds a tab's header from its icon, label and caption size. The setters store and announce only
 * their own value; the header text and caption change in reset_label alone, which runs once the
 * layout is complete and has to run again before a later change shows.
 */
#include "appcode/views/hub_menu_button.h"

#include "appcode/utils/markup.h"
#include "appcode/widgets/buttons.h"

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

void HubMenuButton::set_label_size(int value)
{
    if (value == label_size_)
        return;
    label_size_ = value;
    emit label_size_changed();
}

void HubMenuButton::reset_label()
{
    const bool show = show_labels_on_icons();
    QString text = icon_markup(icon_);
    if (show)
        text += QStringLiteral("    [size=") + QString::number(label_size_) + QStringLiteral("][color=#CCCCCC]") + label_
                + QStringLiteral("[/color][/size]");
    const QString caption = show ? label_ : QString();
    // Both are compared because a caption size going from 12 to 14 alters the markup and leaves
    // the caption as it was. One signal announces both, and rich_text with them.
    if (text == text_ && caption == header_label_)
        return;
    text_ = text;
    header_label_ = caption;
    emit header_label_changed();
}

QString HubMenuButton::rich_text() const
{
    // Converted afresh at each read, so it cannot lag behind text_.
    return markup_to_html(text_);
}

void HubMenuButton::componentComplete()
{
    QQuickItem::componentComplete();
    reset_label();  // once the layout has given the tab its label
}
