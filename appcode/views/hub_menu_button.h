#pragma once
// Base of the three hub tabs: the tab carries its own header text (icon glyph and caption), which
// the hub's tab bar shows, and rebuilds it when the language or the caption preference changes.

#include "appcode/services/shell_state.h"
#include "appcode/views/hub_tab.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class HubMenuButton : public QQuickItem, public HubTab, public Relabelling
{
    Q_OBJECT
    Q_INTERFACES(HubTab Relabelling)
    // Named so the tab bar can hold a tab by its type; made only as one of the tabs.
    QML_NAMED_ELEMENT(HubMenuButtonBase)
    QML_UNCREATABLE("a hub tab is one of the tabs")
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY icon_changed)
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY label_changed)
    // The caption's size, font-scaled pixels (sp 12 at the default scale).
    Q_PROPERTY(int label_size READ label_size WRITE set_label_size NOTIFY label_size_changed)
    // The header markup: the glyph, then with captions on four spaces and the caption in grey.
    Q_PROPERTY(QString text READ text NOTIFY header_label_changed)
    // The header markup as the tab bar draws it.
    Q_PROPERTY(QString rich_text READ rich_text NOTIFY header_label_changed)
    // The caption beside the glyph; empty while "show_labels_on_icons" is off.
    Q_PROPERTY(QString header_label READ header_label NOTIFY header_label_changed)

public:
    explicit HubMenuButton(QQuickItem *parent = nullptr);

    QString icon() const { return icon_; }
    void set_icon(const QString &value);
    QString label() const { return label_; }
    void set_label(const QString &value);
    int label_size() const { return label_size_; }
    void set_label_size(int value);
    QString text() const { return text_; }
    QString rich_text() const;
    QString header_label() const { return header_label_; }

    Q_INVOKABLE void reset_label() override;

signals:
    void icon_changed();
    void label_changed();
    void label_size_changed();
    void header_label_changed();

protected:
    void componentComplete() override;

private:
    QString icon_;
    QString label_;
    int label_size_ = 12;
    QString text_;
    QString header_label_;
};
