/*
 * Turns C++ calls into signals for the layout and latches each closing stage, so a repeated close,
 * after_close or after_dismiss does nothing more.
 */
#include "appcode/widgets/popup_box.h"

void PopupBox::open()
{
    emit open_requested();
}

void PopupBox::dismiss()
{
    emit dismiss_requested();
}

void PopupBox::close()
{
    if (closing_)
        return;
    closing_ = true;
    emit closing_changed();
}

void PopupBox::after_close()
{
    if (faded_)
        return;
    faded_ = true;
    on_faded();
    dismiss();
}

void PopupBox::after_dismiss()
{
    if (gone_)
        return;
    gone_ = true;
    setParentItem(nullptr);
    setVisible(false);
    deleteLater();
}
