#pragma once
// A start that cannot open the library ends with the reason on standard error; a stage unit
// started at boot or a desktop launcher shows no terminal, so the same reason is also shown in a
// small window of its own, which the program waits for before it exits.

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

class StartFailure : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString close_text READ close_text CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY closed_changed)

public:
    // The texts are taken in the language given ("EN", "PL", "DE"); the library's own setting
    // cannot be read, so the caller passes the device's.
    StartFailure(const QString &path, const QString &reason, const QString &language);
    ~StartFailure() override;
    static StartFailure *create(QQmlEngine *, QJSEngine *);

    QString title() const { return title_; }
    QString path() const { return path_; }
    QString reason() const { return reason_; }
    QString close_text() const { return close_text_; }
    bool closed() const { return closed_; }

    // Makes and shows the window; null when it could not be made.
    QQuickWindow *show();
    // Shows the window and returns once it is closed; at once when there is no screen to show it
    // on (the offscreen and minimal platforms), where nobody could close it.
    void show_and_wait();
    // The Close button and the window's own close.
    Q_INVOKABLE void close();
    // Closes the window shown now, if any: Ctrl-C and SIGTERM end its loop as they end the main one.
    static void close_shown();

    // The reason of a start-up error: its text without the file's path in front.
    static QString reason_of(const QString &error_text, const QString &path);

signals:
    void closed_changed();

private:
    QString title_;
    QString path_;
    QString reason_;
    QString close_text_;
    bool closed_ = false;
    std::unique_ptr<QQmlApplicationEngine> engine_;
};
