#pragma once
// What the window-wide popups share (the not-logged-in box, the waiting popup): C++ asks to open,
// fade or dismiss; the layout's Popup does it and reports back when it has closed.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PopupBox : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    // True from the first close on: the layout fades the popup out, then calls after_close.
    Q_PROPERTY(bool closing READ closing NOTIFY closing_changed)

public:
    explicit PopupBox(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

    bool closing() const { return closing_; }

    Q_INVOKABLE void open();
    // Closes at once, without the fade and without anything the fade's end does.
    Q_INVOKABLE void dismiss();
    // Fades to nothing in 0.2 s, then after_close; a second close finds the fade running.
    Q_INVOKABLE void close();
    Q_INVOKABLE void after_close();
    // The layout's popup has closed, by whatever way: the box goes, as each is used once.
    Q_INVOKABLE void after_dismiss();

signals:
    void open_requested();
    void dismiss_requested();
    void closing_changed();

protected:
    // What the end of the fade does before the dismissal.
    virtual void on_faded() {}

private:
    bool closing_ = false;
    bool faded_ = false;
    bool gone_ = false;
};
