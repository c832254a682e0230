#pragma once
// The about screen: the program's name and version, six paragraphs paged one at a time, and the
// donation, rating and contact links.

#include "appcode/views/mixins.h"

#include <QString>
#include <QStringList>

class ScreenAbout : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenAboutBase)
    Q_PROPERTY(int index READ index WRITE set_index NOTIFY index_changed)
    Q_PROPERTY(QString message READ message NOTIFY message_changed)
    Q_PROPERTY(QString buy_me_coffe_url READ buy_me_coffe_url CONSTANT)
    Q_PROPERTY(QString report_bug_or_suggestion READ report_bug_or_suggestion CONSTANT)
    // Whether this device has a store page to rate the program on.
    Q_PROPERTY(bool has_rate_action READ has_rate_action CONSTANT)
public:
    explicit ScreenAbout(QQuickItem *parent = nullptr) : ZelScreen(parent) {}

    int index() const { return index_; }
    void set_index(int value);
    QString message() const { return message_; }
    QString buy_me_coffe_url() const;
    QString report_bug_or_suggestion() const;
    bool has_rate_action() const;
    const QStringList &texts() const { return texts_; }

    Q_INVOKABLE void init() override;
    // Pages to `index`, clamped to the paragraphs; no wrap-around.
    Q_INVOKABLE void _change_message(int index);
    // The rate link: the store page of this device, when it has one.
    Q_INVOKABLE void open_rate_application() const;
    void _prepare_messages();

signals:
    void index_changed();
    void message_changed();

private:
    void set_message(const QString &value);

    int index_ = 0;
    QString message_;
    QStringList texts_;
};

// The platform information screen: name and value rows about the running program.
class ScreenPlatform : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenPlatformBase)
public:
    explicit ScreenPlatform(QQuickItem *parent = nullptr) : ZelScreen(parent) {}
    Q_INVOKABLE void init() override;
};
