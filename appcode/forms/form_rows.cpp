/*
 * Holds the state and taps of a single-choice row and of the button rows at a popup's foot.
 * Properties are collected first; componentComplete then composes the row's text or builds the
 * button row, so both see the values set in QML. A tap on a choice row moves the selection among
 * its siblings before calling back. The button rows keep no form state: they forward taps to the
 * popup in w_root, which is held weakly, and do nothing once it is gone.
 */
#include "appcode/forms/form_rows.h"

#include "appcode/forms/form_mixins.h"
#include "appcode/utils/markup.h"
#include "kivy_translate/kvtranslate.h"

// ---- SelectRow ------------------------------------------------------------------------------------

SelectRow::SelectRow(QQuickItem *parent) : QQuickItem(parent) {}

void SelectRow::set_label(const QString &value)
{
    if (value == label_)
        return;
    label_ = value;
    emit label_changed();
}

void SelectRow::set_value(const QString &value)
{
    if (value == value_)
        return;
    value_ = value;
    emit value_changed();
}

void SelectRow::set_icon(const QString &value)
{
    if (value == icon_)
        return;
    icon_ = value;
    emit icon_changed();
}

void SelectRow::set_selected(bool value)
{
    if (value == selected_)
        return;
    selected_ = value;
    emit selected_changed();
}

void SelectRow::set_selectable(bool value)
{
    if (value == selectable_)
        return;
    selectable_ = value;
    emit selectable_changed();
}

void SelectRow::set_index(const QVariant &value)
{
    if (value == index_)
        return;
    index_ = value;
    emit index_changed();
}

void SelectRow::set_callback(const QJSValue &value)
{
    // Compared as by === in script, so two separately created functions differ even when their
    // source is the same.
    if (value.strictlyEquals(callback_))
        return;
    callback_ = value;
    emit callback_changed();
}

void SelectRow::set_markup(bool value)
{
    if (value == markup_)
        return;
    markup_ = value;
    emit markup_changed();
}

// Plain text is escaped, so a label such as "a < b" shows literally instead of being read as a
// tag.
QString SelectRow::rich_text() const
{
    return markup_ ? markup_to_html(text_) : text_.toHtmlEscaped();
}

void SelectRow::componentComplete()
{
    QQuickItem::componentComplete();
    compose();
}

void SelectRow::compose()
{
    // An owner may call compose before completion; the call from componentComplete then changes
    // nothing.
    if (composed_)
        return;
    composed_ = true;
    // Composed once: a later change of icon or language leaves the text as it is.
    QString composed = Trans::_(label_);
    // arg fills in the size before the icon is joined on, so a "%1" inside the icon is not
    // replaced. Icon "A" with label "Home" gives [size=20][font=res/vevadod.otf]A[/font][/size],
    // three spaces and the translated label.
    if (!icon_.isEmpty())
        composed = QStringLiteral("[size=%1][font=res/vevadod.otf]").arg(ICON_SIZE) + icon_
                   + QStringLiteral("[/font][/size]   ") + composed;
    text_ = composed;
    emit text_changed();
    set_markup(!icon_.isEmpty());  // whatever markup the builder gave
}

void SelectRow::set_as_selected()
{
    if (QQuickItem *container = parentItem()) {
        // Only direct children of the same parent are cleared, so rows of one choice must share a
        // container. This row is among them: tapping a selected row switches it off and on,
        // emitting selected_changed twice.
        const auto siblings = container->childItems();
        for (QQuickItem *sibling : siblings)
            if (auto *row = qobject_cast<SelectRow *>(sibling))
                row->set_selected(false);
    }
    set_selected(true);
    // The callbacks run last so that they see the new selection, and they run again when the
    // selected row is tapped. A script error is logged and does not stop the native callback.
    if (callback_.isCallable()) {
        const QJSValue result = callback_.call();
        if (result.isError())
            qWarning("select row callback failed: %s", qPrintable(result.toString()));
    }
    if (native_callback_)
        native_callback_();
}

// ---- the button rows ------------------------------------------------------------------------------

FormActionRowBase::FormActionRowBase(QQuickItem *parent) : QQuickItem(parent) {}

void FormActionRowBase::set_save_button_text(const QString &value)
{
    if (value == save_button_text_)
        return;
    save_button_text_ = value;
    emit save_button_text_changed();
}

void FormActionRowBase::set_close_button_text(const QString &value)
{
    if (value == close_button_text_)
        return;
    close_button_text_ = value;
    emit close_button_text_changed();
}

// Defined here because the header only forward declares PopupFormMixin, and QPointer needs the
// full class to convert its pointer.
PopupFormMixin *FormActionRowBase::w_root() const
{
    return w_root_;
}

void FormActionRowBase::set_w_root(PopupFormMixin *value)
{
    if (value == w_root_)
        return;
    w_root_ = value;
    emit w_root_changed();
}

void FormActionRowBase::componentComplete()
{
    QQuickItem::componentComplete();
    // build is virtual and called at completion rather than in the constructor, where an override
    // would not be reached and the QML properties would not be set yet.
    build();
}

void FormActionRowBase::build()
{
    // Texts given by the builder are shown as given: the caller translates them.
    if (save_button_text_.isEmpty())
        set_save_button_text(Trans::_("Save"));
    if (close_button_text_.isEmpty())
        set_close_button_text(Trans::_("Close"));
}

void FormActionRowBase::close_released()
{
    if (w_root_)
        w_root_->dismiss();
}

void FormActionRowBase::save_released()
{
    if (w_root_)
        w_root_->save_form();
}

// w_root must be set before completion, and its data too: a popup whose data has id 7 enables the
// button, while no popup, or data without an "id", leaves it disabled.
void ActionWithDeleteRow::build()
{
    FormActionRowBase::build();
    // Read once: a later change of the popup's obj_idx leaves the button as it is.
    const bool enabled = w_root() && w_root()->has_obj_idx();
    if (enabled == delete_enabled_)
        return;
    delete_enabled_ = enabled;
    emit delete_enabled_changed();
}

void ActionWithDeleteRow::delete_released()
{
    // The flag is tested here too, so a call that bypasses the disabled button deletes nothing.
    if (w_root() && delete_enabled_)
        w_root()->delete_me();
}
