#pragma once
// Error overlays: ErrorsBox lies over an edit popup and lets touches through beside its button;
// ErrorsBoxMainScreen lies over the whole window and takes every touch (a drag over its messages
// scrolls them).

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <utility>

// Topic to one message, or to a list of messages; shown in insertion order.
using ErrorEntry = std::pair<QString, QVariant>;
using ErrorDict = QList<ErrorEntry>;

QString render_errors(const ErrorDict &errors);
// From the QML side: a map, or a list of [topic, value] pairs where the order matters.
ErrorDict error_dict_from(const QVariant &errors);
QVariant error_dict_to_variant(const ErrorDict &errors);

class ErrorsBox : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ErrorsBoxBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString ok_text READ ok_text WRITE set_ok_text NOTIFY ok_text_changed)
    Q_PROPERTY(QVariant errors READ errors WRITE set_errors NOTIFY errors_changed)
    Q_PROPERTY(QString message READ message NOTIFY message_changed)
    // True from the first close on: the layout fades the box out, then calls after_close.
    Q_PROPERTY(bool closing READ closing NOTIFY closing_changed)

public:
    explicit ErrorsBox(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString ok_text() const { return ok_text_; }
    void set_ok_text(const QString &value);
    QVariant errors() const { return errors_; }
    void set_errors(const QVariant &value);
    void set_errors(const ErrorDict &value) { set_errors(error_dict_to_variant(value)); }
    QString message() const { return message_; }
    bool closing() const { return closing_; }

    Q_INVOKABLE void ok();
    // Fades to nothing in 0.2 s (the layout's animation), then leaves its parent.
    Q_INVOKABLE void close();
    Q_INVOKABLE void after_close();

signals:
    void text_changed();
    void ok_text_changed();
    void errors_changed();
    void message_changed();
    void closing_changed();

private:
    void on_errors();

    QString text_;
    QString ok_text_;
    QVariant errors_;
    QString message_;
    bool closing_ = false;
};

class ErrorsBoxMainScreen : public ErrorsBox
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ErrorsBoxMainScreenBase)
    // The one control a press reaches; the layout names it.
    Q_PROPERTY(QQuickItem *close_button READ close_button WRITE set_close_button NOTIFY close_button_changed)
    // Where the messages scroll; a drag there moves them and reaches nothing else.
    Q_PROPERTY(QQuickItem *message_view READ message_view WRITE set_message_view NOTIFY message_view_changed)
public:
    explicit ErrorsBoxMainScreen(QQuickItem *parent = nullptr);

    QQuickItem *close_button() const { return close_button_; }
    void set_close_button(QQuickItem *value);
    QQuickItem *message_view() const { return message_view_; }
    void set_message_view(QQuickItem *value);

signals:
    void close_button_changed();
    void message_view_changed();

protected:
    // Nothing beneath the overlay, nor its own controls, receives a touch: a press inside the close
    // button's rectangle closes it, everything else is swallowed.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    void touch_down(const QPointF &position);

    QPointer<QQuickItem> close_button_;
    QPointer<QQuickItem> message_view_;
};
