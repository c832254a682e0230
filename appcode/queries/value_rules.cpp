/*
 * Decides whether a value may be stored in a given field and, if not, says why in a few words.
 * check() walks a map and throws at the first refusal, problem() brings JSON values into plain
 * form, and field_problem() picks the rule by field kind, with tighter ranges for some song
 * fields. An empty text means accepted throughout. No state is kept and no value is changed.
 */
#include "appcode/queries/value_rules.h"

#include "appcode/const_core.h"

#include <climits>
#include <cmath>

namespace {

// Counts a surrogate pair once by skipping its low half: a letter followed by an emoji outside the
// basic plane has size() 3 but counts as 2.
qsizetype code_points(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++count;
    return count;
}

// Goes by the held type and converts no text, so "120" is refused, and so is a bool. On false, out
// is left untouched.
bool integral_value(const QVariant &value, qint64 &out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = value.toLongLong();
        return true;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // NaN fails the first test because it equals nothing, infinity the second. The bound lies
        // below 2^53, where a double still holds every whole number exactly, so the cast loses
        // nothing: 120.0 gives 120, 120.5 is refused.
        if (d != std::floor(d) || std::abs(d) > 9.0e15)
            return false;
        out = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

bool is_null(const QVariant &value)
{
    return value.isNull() || !value.isValid();
}

// Both bounds are inclusive.
QString check_integer(const QVariant &value, qint64 low, qint64 high)
{
    qint64 number = 0;
    if (!integral_value(value, number))
        return QStringLiteral("is not a whole number");
    if (number < low || number > high)
        return QStringLiteral("is out of range");
    return {};
}

// An empty list passes. An item that is null or no whole number gets the same answer as one
// outside the range.
QString check_integer_list(const QVariant &value, qint64 low, qint64 high)
{
    if (value.typeId() != QMetaType::QVariantList)
        return QStringLiteral("is not a list");
    for (const QVariant &item : value.toList())
        if (!check_integer(item, low, high).isEmpty())
            return QStringLiteral("holds a value out of range");
    return {};
}

QString field_problem(const Model &model, const Field &field, const QVariant &value)
{
    using Const::MetronomeConst;
    const QString &name = field.name;
    // Nulls are settled before the kinds are looked at, so the cases below can rely on a real
    // value. An Auto field may be null even when it is not marked nullable.
    if (is_null(value))
        return field.null || field.kind == FieldKind::Auto ? QString() : QStringLiteral("is missing");
    // Compares addresses, not contents: the song rules apply only to the very object
    // models::Song() returns, and a copy of it would get the general ones.
    const bool song = &model == &models::Song();
    switch (field.kind) {
    case FieldKind::Auto:
        return check_integer(value, 1, INT64_MAX);
    case FieldKind::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return {};
        // Numbers 0 and 1 stand for a boolean too; 2 is out of range.
        return check_integer(value, 0, 1);
    }
    case FieldKind::Integer:
    case FieldKind::SmallInteger:
        if (song && (name == QLatin1String("tempo_normal") || name == QLatin1String("tempo_concert")))
            return check_integer(value, MetronomeConst::MINIMUM_TEMPO, MetronomeConst::MAXIMUM_TEMPO);
        if (song && name == QLatin1String("count_to"))
            return check_integer(value, MetronomeConst::MINIMUM_COUNT, MetronomeConst::MAXIMUM_COUNT);
        if (song && name == QLatin1String("division")) {
            qint64 division = 0;
            // Compared at full width: narrowing first would let 2^32 + 4 pass as 4.
            return integral_value(value, division) && division >= INT_MIN && division <= INT_MAX
                           && MetronomeConst::get_supported_divisions().contains(int(division))
                       ? QString()
                       : QStringLiteral("is not an allowed division");
        }
        return check_integer(value, INT32_MIN, INT32_MAX);
    case FieldKind::Char:
        if (value.typeId() != QMetaType::QString)
            return QStringLiteral("is not a text");
        // Only unique texts must be non-empty and are limited in length; other texts pass at any
        // length.
        if (field.unique && value.toString().isEmpty())
            return QStringLiteral("is empty");
        if (field.unique && code_points(value.toString()) > MetronomeConst::MAXIMUM_NAME_CHARS)
            return QStringLiteral("is longer than %1 characters").arg(MetronomeConst::MAXIMUM_NAME_CHARS);
        return {};
    case FieldKind::Json:
        if (song && name == QLatin1String("click_order"))
            return check_integer_list(value, 0, 3);
        // Not tied to one model, unlike click_order above: items are judged as row ids, which
        // start at 1. Other JSON fields accept any content.
        if (name == QLatin1String("song_order"))
            return check_integer_list(value, 1, INT64_MAX);
        return {};
    case FieldKind::DateTime:
        return value.typeId() == QMetaType::QString ? QString() : QStringLiteral("is not a date-time text");
    case FieldKind::Blob:
        return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray
                   ? QString()
                   : QStringLiteral("is not a text");
    // Any value that is not null is refused here; a null one has already been answered above.
    case FieldKind::Uuid:
    case FieldKind::SecretUuid:
        return QStringLiteral("cannot be restored");
    }
    return {};
}

}  // namespace

namespace value_rules {

bool whole_number(const QVariant &value, qint64 &out)
{
    return integral_value(value, out);
}

QString problem(const Model &model, const Field &field, const QVariant &value)
{
    // A JSON value built by the program is judged in its plain form, as a restored one is.
    if (store_values::holds_json(value))
        return field_problem(model, field, store_values::from_json(value.value<nlohmann::ordered_json>()));
    return field_problem(model, field, value);
}

// A QVariantMap runs in key order, so with several bad values the alphabetically first key is the
// one named.
void check(const Model &model, const QVariantMap &data)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const Field *field = model.field(it.key());
        if (!field)
            continue;
        const QString refused = problem(model, *field, it.value());
        if (!refused.isEmpty())
            throw StoreError(QStringLiteral("%1 %2 %3").arg(model.table(), field->name, refused));
    }
}

// JSON is compared after converting the given side, so a plain list can equal a stored JSON array.
// Everything else uses QVariant's own comparison.
bool same_value(const QVariant &stored, const QVariant &given)
{
    if (store_values::holds_json(stored))
        return stored.value<nlohmann::ordered_json>() == store_values::to_json(given);
    return stored == given;
}

}  // namespace value_rules
