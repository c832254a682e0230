/*
 * Mirrors a request in the popup's text, button label and loader. set_request ties the request's
 * signals to show_request, open and dismiss. The end of the fade cancels through current_request_,
 * which is set separately from the request shown.
 */
#include "appcode/widgets/waiting_popup.h"

#include "kivy_translate/kvtranslate.h"

#include <QDir>

WaitForResponsePopup::WaitForResponsePopup(QQuickItem *parent)
    : PopupBox(parent),
      // wording is fixed: catalogues are keyed by this exact text
      text_(Trans::_("Plase wait")), ok_text_(Trans::_("Abort"))
{
}

void WaitForResponsePopup::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void WaitForResponsePopup::set_ok_text(const QString &value)
{
    if (value == ok_text_)
        return;
    ok_text_ = value;
    emit ok_text_changed();
}

void WaitForResponsePopup::remove_loader()
{
    if (!loader_shown_)
        return;
    loader_shown_ = false;
    emit loader_shown_changed();
}

QUrl WaitForResponsePopup::loader_source()
{
    // The program runs from the folder that holds res/.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("res/img/loader4.png")));
}

void WaitForResponsePopup::set_current_request(CurrentRequest *value)
{
    if (value == current_request_)
        return;
    current_request_ = value;
    emit current_request_changed();
}

void WaitForResponsePopup::on_faded()
{
    // The pointer is null when none was bound or the object has been destroyed; the popup then
    // fades without cancelling.
    if (current_request_)
        current_request_->cancel();
}

void WaitForResponsePopup::set_request(ServerRequest *value)
{
    if (value == request_)
        return;
    // The old request is cut off first, or its later changes would still alter, open or dismiss
    // this popup.
    if (request_)
        disconnect(request_, nullptr, this, nullptr);
    request_ = value;
    if (request_) {
        connect(request_, &ServerRequest::shown_changed, this, &WaitForResponsePopup::show_request);
        connect(request_, &ServerRequest::open_requested, this, &PopupBox::open);
        connect(request_, &ServerRequest::dismiss_requested, this, &PopupBox::dismiss);
        // Copies the present state at once, as changes made before the connection sent no signal
        // here.
        show_request();
    }
    emit request_changed();
}

void WaitForResponsePopup::show_request()
{
    // This goes one way: a request that turns busy again does not bring the loader back.
    if (!request_->busy())
        remove_loader();
    set_ok_text(request_->ok_text());
    set_text(request_->text());
}
