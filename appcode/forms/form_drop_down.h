#pragma once
// The choice field of the edit forms: a button that shows the label of its choice and opens a
// list of the choices. A choice made after the field is built tells the form through `callback`.

#include <QJSValue>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

// Label to value, in the order the options are listed; labels are translation keys.
using DropDownChoices = QList<std::pair<QString, QVariant>>;

class FormDropDownTrigger : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FormDropDownTriggerBase)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    // From QML a list of [label, value] pairs keeps the order; an object is read in key order.
    Q_PROPERTY(QVariant choices READ choices_variant WRITE set_choices_variant NOTIFY choices_changed)
    Q_PROPERTY(QVariant value READ value WRITE set_value NOTIFY value_changed)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initialized_changed)
    // [label, value], shown first; the label as given, untranslated.
    Q_PROPERTY(QVariant initial READ initial WRITE set_initial NOTIFY initial_changed)
    Q_PROPERTY(QJSValue callback READ callback WRITE set_callback NOTIFY callback_changed)
    // The list's entries as built: [{text: translated label, value}], for the layout.
    Q_PROPERTY(QVariantList options READ options NOTIFY options_changed)

public:
    explicit FormDropDownTrigger(QQuickItem *parent = nullptr);

    QString name() const { return name_; }
    void set_name(const QString &value);
    const DropDownChoices &choices() const { return choices_; }
    void set_choices(const DropDownChoices &value);
    QVariant choices_variant() const;
    void set_choices_variant(const QVariant &value);
    QVariant value() const { return value_; }
    void set_value(const QVariant &value);
    QString text() const { return text_; }
    void set_text(const QString &value);
    QString type() const;
    bool initialized() const { return initialized_; }
    QVariant initial() const { return initial_; }
    void set_initial(const QVariant &value);
    QJSValue callback() const { return callback_; }
    void set_callback(const QJSValue &value);
    // For C++ owners; called after the script callback, under the same rule.
    void set_callback(std::function<void()> value) { native_callback_ = std::move(value); }
    QVariantList options() const { return options_; }

    // Construction's closing steps: the list, then the initial choice, then live. A layout runs
    // them when it completes; a trigger built in code calls it once its members are given.
    void build();
    // The list's selection: the label first, then the value.
    Q_INVOKABLE void select_value(const QString &text, const QVariant &value);

signals:
    void name_changed();
    void choices_changed();
    void value_changed();
    void text_changed();
    void initialized_changed();
    void initial_changed();
    void callback_changed();
    void options_changed();

protected:
    void componentComplete() override;

private:
    void create_options();
    void handle_initial();
    void on_value();

    QString name_;
    DropDownChoices choices_;
    QVariant value_;
    QString text_;
    bool initialized_ = false;
    QVariant initial_;
    QJSValue callback_;
    std::function<void()> native_callback_;
    QVariantList options_;
    bool built_ = false;
};
