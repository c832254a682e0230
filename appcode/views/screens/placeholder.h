#pragma once
// Stands in for a secondary screen that is not built yet: a title and the back control.

#include "appcode/views/mixins.h"

class ScreenPlaceholder : public ZelScreen
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenPlaceholderBase)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
public:
    explicit ScreenPlaceholder(QQuickItem *parent = nullptr) : ZelScreen(parent) {}
    QString title() const { return title_; }
    void set_title(const QString &value)
    {
        if (value == title_)
            return;
        title_ = value;
        emit title_changed();
    }
    Q_INVOKABLE void init() override { set_initialized(true); }
signals:
    void title_changed();
private:
    QString title_;
};
