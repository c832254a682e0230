#pragma once
// The navigator: opens a secondary screen by key over the hub and closes it back to the hub.
// There is one for the whole program; a new screen object is made for every visit. It decides;
// the window's screen manager carries out its push and pop requests and reports back.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <utility>

class QQmlEngine;
class QJSEngine;

class ScreenHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString last_opened_screen READ last_opened_screen NOTIFY last_opened_screen_changed)
    Q_PROPERTY(QQuickItem *opened_screen READ opened_screen NOTIFY opened_screen_changed)

public:
    // The screen manager's fade in force; all three named ones last 0.1 s.
    enum class Transition { Framework, DEFAULT, ENTER, CLOSE };
    struct Row
    {
        QString key;
        QUrl source;  // the screen's layout file
    };

    static ScreenHelper *instance();
    static ScreenHelper *create(QQmlEngine *, QJSEngine *);
    static const QList<Row> &screen_mapper();

    // `on_selection` is accepted for the callers' sake and has no effect.
    Q_INVOKABLE void open(const QString &screen_to_open, const QVariant &on_selection = {});
    Q_INVOKABLE void close();

    QString last_opened_screen() const { return last_opened_screen_; }
    QQuickItem *opened_screen() const { return opened_screen_; }
    Transition transition() const { return transition_; }

    // The screen manager's reports: the item a push request made (null when none could be
    // made), its depth and whether a fade runs, and the end of every fade.
    Q_INVOKABLE void screen_pushed(QQuickItem *screen, bool busy);
    Q_INVOKABLE void set_stack_depth(int depth) { stack_depth_ = depth; }
    Q_INVOKABLE void on_transition_finished(QQuickItem *current, bool busy);

    // Back to the state of a fresh start (a new window).
    void reset();

signals:
    void last_opened_screen_changed();
    void opened_screen_changed();
    // For the screen manager: push a new screen made from `source` with these properties.
    void push_requested(const QUrl &source, const QVariantMap &properties);
    void pop_requested();

private:
    explicit ScreenHelper(QObject *parent = nullptr) : QObject(parent) {}

    QString last_opened_screen_;
    QPointer<QQuickItem> opened_screen_;
    Transition transition_ = Transition::Framework;
    int stack_depth_ = 1;  // the hub alone
};
