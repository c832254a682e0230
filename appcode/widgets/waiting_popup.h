#pragma once
// Shown while a request to the web service runs: the loader, "Plase wait" and "Abort". It follows
// its request: the outcome (new text, the button relabelled, the loader removed) or a dismissal.
// The end of the Abort fade stops the request recorded as current, once; a touch outside the popup
// dismisses it and leaves the request running.

#include "appcode/utils/current_request.h"
#include "appcode/utils/network/server_api.h"
#include "appcode/widgets/popup_box.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class WaitForResponsePopup : public PopupBox
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WaitForResponsePopupBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString ok_text READ ok_text WRITE set_ok_text NOTIFY ok_text_changed)
    // False once the client has taken the loader out; the message then has the room alone.
    Q_PROPERTY(bool loader_shown READ loader_shown NOTIFY loader_shown_changed)
    Q_PROPERTY(QUrl loader_source READ loader_source CONSTANT)
    // Where the request to stop is read when the fade ends; the layout binds the application's.
    Q_PROPERTY(CurrentRequest *current_request READ current_request WRITE set_current_request NOTIFY current_request_changed)
    // The request shown; the window sets it when it makes the popup.
    Q_PROPERTY(ServerRequest *request READ request WRITE set_request NOTIFY request_changed)

public:
    explicit WaitForResponsePopup(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString ok_text() const { return ok_text_; }
    void set_ok_text(const QString &value);
    bool loader_shown() const { return loader_shown_; }
    Q_INVOKABLE void remove_loader();
    static QUrl loader_source();
    CurrentRequest *current_request() const { return current_request_; }
    void set_current_request(CurrentRequest *value);
    ServerRequest *request() const { return request_; }
    void set_request(ServerRequest *value);

signals:
    void text_changed();
    void ok_text_changed();
    void loader_shown_changed();
    void current_request_changed();
    void request_changed();

protected:
    void on_faded() override;

private:
    void show_request();

private:
    QString text_;
    QString ok_text_;
    bool loader_shown_ = true;
    QPointer<CurrentRequest> current_request_;
    QPointer<ServerRequest> request_;
};
