#pragma once
// The small shared widgets with behaviour: the conditional block, the footswitch indicator, the
// link label and the image tile. Spacer and ScreenTitle are layout alone; the hub's tab header is
// HubMenuButton (hub_menu_button.h).

#include <QColor>
#include <QJSValue>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Shows its children only while `should_display` is true; while false they are taken out of the
// layout (they take no room) and kept, and they come back in the order they had.
class IfBlock : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(IfBlockBase)
    Q_PROPERTY(bool should_display READ should_display WRITE set_should_display NOTIFY should_display_changed)
    // The layout that holds the children; the QML file names it.
    Q_PROPERTY(QQuickItem *container READ container WRITE set_container NOTIFY container_changed)
    Q_PROPERTY(QList<QObject *> saved_children READ saved_children NOTIFY saved_children_changed)

public:
    explicit IfBlock(QQuickItem *parent = nullptr);

    bool should_display() const { return should_display_; }
    void set_should_display(bool value);
    QQuickItem *container() const { return container_; }
    void set_container(QQuickItem *value);
    QList<QObject *> saved_children() const;

    Q_INVOKABLE void update_visibility();

signals:
    void should_display_changed();
    void container_changed();
    void saved_children_changed();

protected:
    void componentComplete() override;

private:
    bool should_display_ = true;
    QPointer<QQuickItem> container_;
    // Where the taken-out children wait: still parented, so their bindings keep working, but
    // hidden and outside the layout.
    QQuickItem *shelf_ = nullptr;
    QList<QPointer<QQuickItem>> saved_children_;
};

// The footswitch indicator: its glyph's colour tells the state (`connected`: none while no
// footswitch can be used or an attempt runs, false not connected, true connected), and a press
// asks to connect or disconnect. The hub carries out the requests.
class HubMenuFootswitchButton : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HubMenuFootswitchButtonBase)
    // Undefined (none), false or true.
    Q_PROPERTY(QVariant connected READ connected WRITE set_connected RESET reset_connected NOTIFY connected_changed)
    // "footswitch" is among the platform's disabled features.
    Q_PROPERTY(
        bool footswitch_disabled READ footswitch_disabled WRITE set_footswitch_disabled NOTIFY footswitch_disabled_changed)
    // The footswitch back-end, whose own flag decides what a press asks for.
    Q_PROPERTY(QObject *backend READ backend WRITE set_backend NOTIFY backend_changed)
    Q_PROPERTY(QColor color READ color NOTIFY color_changed)

public:
    explicit HubMenuFootswitchButton(QQuickItem *parent = nullptr);

    // The glyph's colour for a state: translucent white for none, white for false, red for true.
    static QColor mapping(const QVariant &state);

    QVariant connected() const { return connected_; }
    void set_connected(const QVariant &value);
    void reset_connected() { set_connected(QVariant()); }
    bool footswitch_disabled() const { return footswitch_disabled_; }
    void set_footswitch_disabled(bool value);
    QObject *backend() const { return backend_; }
    void set_backend(QObject *value);
    QColor color() const { return color_; }

    // Nothing while the feature is disabled or the state is none; else a disconnect request when
    // the back-end reports a connection, a reconnect request when it does not, whatever the colour.
    Q_INVOKABLE void toggle_connection();

signals:
    void connected_changed();
    void footswitch_disabled_changed();
    void backend_changed();
    void color_changed();
    void reconnect_requested();
    void disconnect_requested();

private:
    void recolor();

    QVariant connected_;
    bool footswitch_disabled_ = false;
    QPointer<QObject> backend_;
    QColor color_;
};

// A label whose markup holds references: "url" opens `url` in the browser, "action" runs
// `custom_action`; any other reference does nothing.
class HyperlinkLabel : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HyperlinkLabelBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString rich_text READ rich_text NOTIFY text_changed)
    Q_PROPERTY(QString url READ url WRITE set_url NOTIFY url_changed)
    // A function without arguments.
    Q_PROPERTY(QJSValue custom_action READ custom_action WRITE set_custom_action NOTIFY custom_action_changed)

public:
    explicit HyperlinkLabel(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString rich_text() const { return rich_text_; }
    QString url() const { return url_; }
    void set_url(const QString &value);
    QJSValue custom_action() const { return custom_action_; }
    void set_custom_action(const QJSValue &value);

    Q_INVOKABLE void on_ref_press(const QString &ref);

signals:
    void text_changed();
    void url_changed();
    void custom_action_changed();

private:
    QString text_;
    QString rich_text_;
    QString url_;
    QJSValue custom_action_;
};

// An image tile that opens its address when a press is released on it.
class ClickableImageBox : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ClickableImageBoxBase)
    Q_PROPERTY(QString url READ url WRITE set_url NOTIFY url_changed)
    // An image file, relative to the working directory, or a URL.
    Q_PROPERTY(QString source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(QUrl image READ image NOTIFY source_changed)

public:
    explicit ClickableImageBox(QQuickItem *parent = nullptr);

    QString url() const { return url_; }
    void set_url(const QString &value);
    QString source() const { return source_; }
    void set_source(const QString &value);
    QUrl image() const;

    Q_INVOKABLE void open_url();

signals:
    void url_changed();
    void source_changed();

private:
    QString url_;
    QString source_;
};
