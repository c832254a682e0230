#include "appcode/forms/form_drop_down.h"

#include "appcode/const.h"
#include "kivy_translate/kvtranslate.h"

#include <QVariantMap>

namespace {

// A script array given to a QVariant property arrives wrapped as a script value.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QVariantList as_pair(const QVariant &given)
{
    const QVariant value = plain(given);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{};
}

}  // namespace

FormDropDownTrigger::FormDropDownTrigger(QQuickItem *parent) : QQuickItem(parent) {}

void FormDropDownTrigger::set_name(const QString &value)
{
    if (value == name_)
        return;
    name_ = value;
    emit name_changed();
}

void FormDropDownTrigger::set_choices(const DropDownChoices &value)
{
    if (value == choices_)
        return;
    choices_ = value;
    emit choices_changed();  // the list is built once: a later change does not rebuild it
}

QVariant FormDropDownTrigger::choices_variant() const
{
    QVariantList list;
    for (const auto &[label, choice] : choices_)
        list.append(QVariant(QVariantList{label, choice}));
    return list;
}

void FormDropDownTrigger::set_choices_variant(const QVariant &given)
{
    const QVariant value = plain(given);
    DropDownChoices choices;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            choices.append({it.key(), it.value()});
    } else {
        for (const QVariant &entry : value.toList()) {
            const QVariantList pair = as_pair(entry);
            if (pair.size() == 2)
                choices.append({pair.at(0).toString(), pair.at(1)});
        }
    }
    set_choices(choices);
}

void FormDropDownTrigger::set_value(const QVariant &value)
{
    if (value == value_)
        return;  // choosing the value already held is no change (4 and 4.0 are one value)
    value_ = value;
    emit value_changed();
    on_value();
}

void FormDropDownTrigger::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

QString FormDropDownTrigger::type() const
{
    return QString::fromLatin1(Const::FieldType::SELECT);
}

void FormDropDownTrigger::set_initial(const QVariant &value)
{
    const QVariant pair = plain(value);
    if (pair == initial_)
        return;
    initial_ = pair;
    emit initial_changed();
}

void FormDropDownTrigger::set_callback(const QJSValue &value)
{
    if (value.strictlyEquals(callback_))
        return;
    callback_ = value;
    emit callback_changed();
}

void FormDropDownTrigger::componentComplete()
{
    QQuickItem::componentComplete();
    build();
}

void FormDropDownTrigger::build()
{
    if (built_)
        return;
    built_ = true;
    create_options();
    handle_initial();
    initialized_ = true;
    emit initialized_changed();
}

void FormDropDownTrigger::create_options()
{
    // Labels are translated once, as the list is built; the list does not follow a later
    // change of language.
    QVariantList options;
    for (const auto &[label, choice] : choices_)
        options.append(QVariantMap{{QStringLiteral("text"), Trans::_(label)}, {QStringLiteral("value"), choice}});
    options_ = options;
    emit options_changed();
}

void FormDropDownTrigger::handle_initial()
{
    const QVariantList pair = as_pair(initial_);
    if (pair.size() != 2)
        return;
    set_text(pair.at(0).toString());  // shown as given: the first label is not translated
    set_value(pair.at(1));
}

void FormDropDownTrigger::select_value(const QString &text, const QVariant &value)
{
    set_text(text);
    set_value(value);
}

void FormDropDownTrigger::on_value()
{
    if (!initialized_)
        return;  // the initial choice is no change the form hears of
    if (callback_.isCallable()) {
        const QJSValue result = callback_.call();
        if (result.isError())
            qWarning("drop-down callback failed: %s", qPrintable(result.toString()));
    }
    if (native_callback_)
        native_callback_();
}
