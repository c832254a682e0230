#pragma once
// Base of the three hub tabs: the tab carries its own header text (icon glyph and caption), which
// the hub's tab bar shows, and rebuilds the caption when the language or the preference changes.

#include "appcode/services/shell_state.h"
#include "appcode/views/hub_tab.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class HubMenuButton : public QQuickItem, public HubTab, public Relabelling
{
    Q_OBJECT
    Q_INTERFACES(HubTab Relabelling)
    QML_ANONYMOUS
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY icon_changed)
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY label_changed)
    // The caption under the glyph; empty while "show_labels_on_icons" is off.
    Q_PROPERTY(QString header_label READ header_label NOTIFY header_label_changed)

public:
    explicit HubMenuButton(QQuickItem *parent = nullptr);

    QString icon() const { return icon_; }
    void set_icon(const QString &value);
    QString label() const { return label_; }
    void set_label(const QString &value);
    QString header_label() const { return header_label_; }

    Q_INVOKABLE void reset_label() override;

signals:
    void icon_changed();
    void label_changed();
    void header_label_changed();

protected:
    void componentComplete() override;

private:
    QString icon_;
    QString label_;
    QString header_label_;
};
