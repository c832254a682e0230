#pragma once
// Base of the secondary screens: a fresh object per visit, whose first-entry work runs once the
// opening fade has ended, and whose back control returns to the hub.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ZelScreen : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ZelScreenBase)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(bool initialized READ initialized WRITE set_initialized NOTIFY initialized_changed)

public:
    explicit ZelScreen(QQuickItem *parent = nullptr);

    QString name() const { return name_; }
    void set_name(const QString &value);
    bool initialized() const { return initialized_; }
    void set_initialized(bool value);

    // The screen's own first-entry work; concrete screens override it and set initialized.
    Q_INVOKABLE virtual void init() {}
    // The screen has been made and its opening fade begins: a screen whose first picture needs
    // reading may start here, so the reading overlaps the fade.
    virtual void on_pre_enter() {}
    // The screen has become current and its fade has ended.
    Q_INVOKABLE void on_enter();
    Q_INVOKABLE void back();

signals:
    void name_changed();
    void initialized_changed();

private:
    QString name_;
    bool initialized_ = false;
};
