/*
 * Drives an edit popup's fields through a table of descriptors, and the popup itself from opening
 * to deletion. The table is set from C++ or built from QML maps; open shows the view, lets
 * draw_form supply inputs, then fills the widgets from the stored data. save_form runs
 * form_have_errors first and goes on to clean_form_values and save_values when no error came back.
 * Widgets are held weakly and told apart by run-time casts, so a missing one reads as empty
 * instead of crashing. dismiss clears the open state, while on_view_closed also schedules
 * deletion. The closing helpers turn whole doubles into integers.
 */
#include "appcode/forms/form_mixins.h"

#include "appcode/forms/form_drop_down.h"
#include "appcode/forms/form_inputs.h"
#include "appcode/forms/form_text.h"
#include "appcode/utils/misc.h"
#include "kivy_translate/kvtranslate.h"

#include <QLocale>

#include <cmath>

namespace form_contract {

// The casts pass a null pointer through as null, so a field whose widget is gone, or is of another
// class, yields an empty text; validation then reports it as "required" if the field is required
// and not a check box.
QString widget_text(const QObject *input)
{
    if (const auto *field = qobject_cast<const FormInput *>(input))
        return field->text();
    if (const auto *trigger = qobject_cast<const FormDropDownTrigger *>(input))
        return trigger->text();
    if (const auto *box = qobject_cast<const FormCheckboxInput *>(input))
        return box->text();
    return {};
}

QString text_form(const QVariant &value)
{
    return value_text(value);
}

bool truth(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Numbers are compared as doubles, so 0 and 0.0 are both false and -1 is true. A text counts
    // by its length alone: "0" and "False" are true. Types not listed, once valid and not null,
    // count as true.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    default:
        return true;
    }
}

FormFieldDescriptor descriptor_from(const QVariantMap &map)
{
    static const std::pair<const char *, FormFieldKind> kinds[] = {{"bool", FormFieldKind::Bool},
                                                                   {"int", FormFieldKind::Int},
                                                                   {"str", FormFieldKind::Str},
                                                                   {"select", FormFieldKind::Select}};
    // Starts as Other, and stays so when the tag matches none of the four exactly; the match is
    // case sensitive, so "Int" gives Other.
    FormFieldDescriptor descriptor;
    const QString type = map.value(QStringLiteral("type")).toString();
    for (const auto &[tag, kind] : kinds)
        if (type == QLatin1String(tag))
            descriptor.type = kind;
    descriptor.input = map.value(QStringLiteral("input")).value<QObject *>();
    descriptor.required = truth(map.value(QStringLiteral("required")));
    // Limits take effect only as a pair: a map with just "min" leaves them unset, and the range
    // test is then skipped.
    const QVariantMap limits = map.value(QStringLiteral("limits")).toMap();
    if (limits.contains(QStringLiteral("min")) && limits.contains(QStringLiteral("max")))
        descriptor.limits = FormFieldLimits{limits.value(QStringLiteral("min")).toLongLong(),
                                            limits.value(QStringLiteral("max")).toLongLong()};
    descriptor.subtype = map.value(QStringLiteral("subtype")).toString();
    return descriptor;
}

QVariant pairs_to_variant(const FormValues &values)
{
    QVariantList list;
    // The explicit QVariant keeps each pair nested as one element. Appending the bare QVariantList
    // would pick the overload that adds its elements singly, giving a flat name, value, name,
    // value. A list, unlike a map, also keeps the field order.
    for (const auto &[name, value] : values)
        list.append(QVariant(QVariantList{name, value}));
    return list;
}

}  // namespace form_contract

PopupFormMixin::PopupFormMixin(QQuickItem *parent) : QQuickItem(parent) {}

void PopupFormMixin::set_w_root(QObject *value)
{
    if (value == w_root_)
        return;
    w_root_ = value;
    emit w_root_changed();
}

// The identifier is taken again even when the data is equal, so a value set by hand through
// set_obj_idx is overwritten. Data without an "id" resets it to none. Handlers of data_changed run
// before this step and still see the previous obj_idx.
void PopupFormMixin::set_data(const QVariantMap &value)
{
    if (value != data_) {
        data_ = value;
        emit data_changed();
    }
    set_obj_idx(data_.value(QStringLiteral("id")));
}

void PopupFormMixin::set_obj_idx(const QVariant &value)
{
    // Validity is compared as well, so that none and a valid value are never taken for the same
    // identifier.
    if (value == obj_idx_ && value.isValid() == obj_idx_.isValid())
        return;
    obj_idx_ = value;
    emit obj_idx_changed();
}

// Emits without comparing, so assigning an equal table notifies again.
void PopupFormMixin::set_inputs(const FormFieldTable &value)
{
    inputs_ = value;
    emit inputs_changed();
}

QVariantList PopupFormMixin::inputs_variant() const
{
    // Indexed by the enum's numeric value, so the order must match FormFieldKind; a new kind needs
    // its tag at the same position. Other maps to an empty tag, which descriptor_from reads back
    // as Other.
    static const char *const tags[] = {"bool", "int", "str", "select", ""};
    QVariantList list;
    for (const auto &[name, descriptor] : inputs_) {
        QVariantMap map{{QStringLiteral("name"), name},
                        {QStringLiteral("type"), QString::fromLatin1(tags[int(descriptor.type)])},
                        {QStringLiteral("input"), QVariant::fromValue(descriptor.input.data())},
                        {QStringLiteral("required"), descriptor.required},
                        {QStringLiteral("subtype"), descriptor.subtype}};
        if (descriptor.limits)
            map.insert(QStringLiteral("limits"), QVariantMap{{QStringLiteral("min"), descriptor.limits->min},
                                                             {QStringLiteral("max"), descriptor.limits->max}});
        list.append(map);
    }
    return list;
}

void PopupFormMixin::set_inputs_variant(const QVariantList &value)
{
    // The new list replaces the whole table; nothing is merged with earlier fields. An entry that
    // is not a map becomes a field with an empty name and kind Other.
    FormFieldTable table;
    for (const QVariant &entry : value) {
        const QVariantMap map = entry.toMap();
        table.append({map.value(QStringLiteral("name")).toString(), form_contract::descriptor_from(map)});
    }
    set_inputs(table);
}

void PopupFormMixin::fill_form_with_initial_data()
{
    if (data_.isEmpty())
        return;
    // A field missing from the data is skipped, not cleared, so its widget keeps the content it
    // was built with.
    for (const auto &[name, descriptor] : std::as_const(inputs_)) {
        if (!data_.contains(name))
            continue;
        const QVariant stored = data_.value(name);
        switch (descriptor.type) {
        case FormFieldKind::Bool:
            if (auto *box = qobject_cast<FormCheckboxInput *>(descriptor.input))
                box->set_state(form_contract::truth(stored) ? FormCheckboxInput::DOWN : FormCheckboxInput::NORMAL);
            break;
        case FormFieldKind::Int:
        case FormFieldKind::Str:
            // A direct write: neither filtered nor cut, so a longer stored value shows whole.
            if (auto *field = qobject_cast<FormInput *>(descriptor.input))
                field->set_text(form_contract::text_form(stored));
            break;
        case FormFieldKind::Select:  // the trigger shows the choice it was built with
        case FormFieldKind::Other:
            break;
        }
    }
}

// Each field gets at most one error, as the first failing test moves on to the next field. For a
// Select the required test looks at the trigger's label, not at its chosen value.
ErrorDict PopupFormMixin::form_have_errors() const
{
    ErrorDict errors;
    for (const auto &[name, descriptor] : inputs_) {
        const QString text = form_contract::widget_text(descriptor.input);
        if (descriptor.required) {
            if (descriptor.type == FormFieldKind::Bool)
                continue;          // a check box never yields an error
            if (text.isEmpty()) {  // a text of spaces is not empty
                errors.append({name, QStringLiteral("required")});
                continue;
            }
        }
        if (descriptor.type != FormFieldKind::Int)
            continue;
        if (!form_text::all_decimal_digits(text)) {
            errors.append({name, QStringLiteral("not_number")});
            continue;
        }
        if (descriptor.limits) {
            // Too many digits for 64 bits is above any limit.
            const std::optional<qint64> value = form_text::decimal_value(text);
            // The missing value is tested first because the comparisons dereference it. With
            // limits 1 to 100, "250" passes the lower test, since 1 > 250 is false, but 250 > 100
            // is true and gives "invalid_value"; "100" is accepted.
            if (!value || descriptor.limits->min > *value || *value > descriptor.limits->max)
                errors.append({name, QStringLiteral("invalid_value")});
        }
    }
    return errors;
}

// Yields typed values in field order: text untrimmed, numbers as qint64, check boxes as bool.
// Fields of kind Other are left out, so the result can be shorter than the table.
FormValues PopupFormMixin::clean_form_values() const
{
    FormValues values;
    for (const auto &[name, descriptor] : inputs_) {
        switch (descriptor.type) {
        case FormFieldKind::Str:
            values.append({name, form_contract::widget_text(descriptor.input)});
            break;
        case FormFieldKind::Int: {
            const QString text = form_contract::widget_text(descriptor.input);
            // An empty number field becomes 0, while a text that decimal_value cannot turn into a
            // number becomes an invalid QVariant, so the two stay distinguishable.
            if (text.isEmpty()) {
                values.append({name, qint64(0)});
            } else {
                const std::optional<qint64> value = form_text::decimal_value(text);
                values.append({name, value ? QVariant(*value) : QVariant()});
            }
            break;
        }
        case FormFieldKind::Select: {
            const auto *trigger = qobject_cast<const FormDropDownTrigger *>(descriptor.input);
            const QVariant chosen = trigger ? trigger->value() : QVariant();
            // The subtype decides the stored type: a chosen "7" is saved as the number 7 with
            // "int", otherwise as the text "7". Without a trigger the "int" case gives 0.
            if (descriptor.subtype == QLatin1String("int"))
                values.append({name, QVariant(chosen.toLongLong())});
            else
                values.append({name, form_contract::text_form(chosen)});
            break;
        }
        case FormFieldKind::Bool: {
            const auto *box = qobject_cast<const FormCheckboxInput *>(descriptor.input);
            values.append({name, box && box->is_down()});
            break;
        }
        case FormFieldKind::Other:
            break;
        }
    }
    return values;
}

void PopupFormMixin::open()
{
    if (opened_)
        return;
    // The flag is set before the signal, so a handler that calls open again returns at once.
    // Drawing must precede filling, because a layout may assign its inputs only in reply to
    // draw_form_requested.
    opened_ = true;
    emit opened_changed();
    draw_form();
    fill_form_with_initial_data();
}

void PopupFormMixin::draw_form()
{
    emit draw_form_requested();
}

// Leaves the object alive; deletion waits for on_view_closed, so the view can still use the popup
// while it closes.
void PopupFormMixin::dismiss()
{
    if (!opened_)
        return;
    opened_ = false;
    emit opened_changed();
    emit dismissed();
}

void PopupFormMixin::on_view_closed()
{
    // Covers a view that closed without dismiss being called; if it was called already, this does
    // nothing. gone_ keeps the steps below from running twice.
    dismiss();
    if (gone_)
        return;
    gone_ = true;
    // deleteLater acts only once control is back in the event loop, so the item is detached and
    // hidden first and leaves the scene at once.
    setParentItem(nullptr);
    setVisible(false);
    deleteLater();
}

// Saving does not dismiss the popup here; closing afterwards is up to a save_values override or
// the handler of values_saved.
void PopupFormMixin::save_form()
{
    const ErrorDict errors = form_have_errors();
    if (!errors.isEmpty()) {
        show_errors(errors);  // the form stays open with what was typed
        return;
    }
    save_values(clean_form_values());
}

void PopupFormMixin::save_values(const FormValues &values)
{
    emit values_saved(form_contract::pairs_to_variant(values));
}

void PopupFormMixin::delete_me()
{
    emit delete_requested();
}

void PopupFormMixin::show_errors(const ErrorDict &errors)
{
    emit errors_requested(Trans::_("Errors"), error_dict_to_variant(errors));
}

namespace form_values {

QVariant whole_numbers(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The bound lies below 2^53, where doubles still hold each integer exactly, so the cast
        // loses nothing. 3.0 becomes 3, 2.5 stays a double, and so does 1e15 itself.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QVariant(qint64(number));
        return value;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        // Recursion reaches lists within lists; a map inside a list falls to the default case and
        // is returned unchanged.
        for (const QVariant &item : value.toList())
            list.append(whole_numbers(item));
        return list;
    }
    default:
        return value;
    }
}

QVariantMap whole_numbers(const QVariantMap &data)
{
    QVariantMap out;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        out.insert(it.key(), whole_numbers(it.value()));
    return out;
}

}  // namespace form_values
