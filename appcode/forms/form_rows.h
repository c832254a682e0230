#pragma once
// The rows of the form kit: a tappable line of a single-choice list, and the button rows at the
// foot of the edit popups (Close and Save; the second with a delete button between them).

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PopupFormMixin;

class SelectRow : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SelectRowBase)
    // The translation key shown; the text is composed from it once, when the row is built.
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY label_changed)
    Q_PROPERTY(QString value READ value WRITE set_value NOTIFY value_changed)
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY icon_changed)
    Q_PROPERTY(bool selected READ selected WRITE set_selected NOTIFY selected_changed)
    // Kept for the owners; the row itself does not read them.
    Q_PROPERTY(bool selectable READ selectable WRITE set_selectable NOTIFY selectable_changed)
    Q_PROPERTY(QVariant index READ index WRITE set_index NOTIFY index_changed)
    Q_PROPERTY(int icon_size READ icon_size CONSTANT)
    Q_PROPERTY(QJSValue callback READ callback WRITE set_callback NOTIFY callback_changed)
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(bool markup READ markup WRITE set_markup NOTIFY markup_changed)
    // `text` as rich text when `markup` is on, for the layout to show.
    Q_PROPERTY(QString rich_text READ rich_text NOTIFY text_changed)

public:
    explicit SelectRow(QQuickItem *parent = nullptr);

    QString label() const { return label_; }
    void set_label(const QString &value);
    QString value() const { return value_; }
    void set_value(const QString &value);
    QString icon() const { return icon_; }
    void set_icon(const QString &value);
    bool selected() const { return selected_; }
    void set_selected(bool value);
    bool selectable() const { return selectable_; }
    void set_selectable(bool value);
    QVariant index() const { return index_; }
    void set_index(const QVariant &value);
    static constexpr int ICON_SIZE = 20;
    int icon_size() const { return ICON_SIZE; }
    QJSValue callback() const { return callback_; }
    void set_callback(const QJSValue &value);
    // For C++ owners; called after the script callback.
    void set_callback(std::function<void()> value) { native_callback_ = std::move(value); }
    QString text() const { return text_; }
    bool markup() const { return markup_; }
    void set_markup(bool value);
    QString rich_text() const;

    // The text from icon and translated label; a layout runs it when it completes, once.
    void compose();
    // The tap: clears every SelectRow beside this one, selects this one, then calls back.
    Q_INVOKABLE void set_as_selected();

signals:
    void label_changed();
    void value_changed();
    void icon_changed();
    void selected_changed();
    void selectable_changed();
    void index_changed();
    void callback_changed();
    void text_changed();
    void markup_changed();

protected:
    void componentComplete() override;

private:
    QString label_;
    QString value_;
    QString icon_;
    bool selected_ = false;
    bool selectable_ = true;
    QVariant index_;
    QJSValue callback_;
    std::function<void()> native_callback_;
    QString text_;
    bool markup_ = false;
    bool composed_ = false;
};

// What both button rows share; neither row is the other's kind.
class FormActionRowBase : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString save_button_text READ save_button_text WRITE set_save_button_text NOTIFY save_button_text_changed)
    Q_PROPERTY(QString close_button_text READ close_button_text WRITE set_close_button_text NOTIFY close_button_text_changed)
    // The popup that owns the row; its buttons call it.
    Q_PROPERTY(PopupFormMixin *w_root READ w_root WRITE set_w_root NOTIFY w_root_changed)

public:
    explicit FormActionRowBase(QQuickItem *parent = nullptr);

    QString save_button_text() const { return save_button_text_; }
    void set_save_button_text(const QString &value);
    QString close_button_text() const { return close_button_text_; }
    void set_close_button_text(const QString &value);
    PopupFormMixin *w_root() const;
    void set_w_root(PopupFormMixin *value);

    Q_INVOKABLE void close_released();
    Q_INVOKABLE void save_released();

signals:
    void save_button_text_changed();
    void close_button_text_changed();
    void w_root_changed();

protected:
    void componentComplete() override;
    // Construction's closing steps: texts not given (or given empty) take the translated defaults.
    virtual void build();

private:
    QString save_button_text_;
    QString close_button_text_;
    QPointer<PopupFormMixin> w_root_;
};

class ActionRow : public FormActionRowBase
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ActionRowBase)
public:
    using FormActionRowBase::FormActionRowBase;
};

class ActionWithDeleteRow : public FormActionRowBase
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ActionWithDeleteRowBase)
    // Decided once, when the row is built: set exactly when the popup edits a stored object.
    Q_PROPERTY(bool delete_enabled READ delete_enabled NOTIFY delete_enabled_changed)
public:
    using FormActionRowBase::FormActionRowBase;
    bool delete_enabled() const { return delete_enabled_; }
    Q_INVOKABLE void delete_released();

signals:
    void delete_enabled_changed();

protected:
    void build() override;

private:
    bool delete_enabled_ = false;  // the layout creates the button disabled
};
