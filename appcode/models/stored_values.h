#pragma once
// The stored forms of values, exactly as the earlier program wrote them: date-times with
// microseconds as text, JSON texts with ", " and ": " and non-ASCII escaped, 0/1 booleans, UUIDs
// as 32 hex digits.

#include "appcode/json/ordered_json_reader.h"
#include "appcode/models/schema.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace store_values {

// Deepest nesting of arrays and objects a stored or received JSON text may have.
inline constexpr int max_json_depth = ordered_json_reader::max_depth;

// "YYYY-MM-DD HH:MM:SS.ffffff" in local time (no fraction when it is zero).
QString now_text();
// A date-time text in one of the three accepted forms, in the stored form; other text unchanged.
QString normalize_datetime(const QString &text);

// JSON text as the earlier program wrote it: ", " and ": " separators, non-ASCII escaped.
QString dump_json(const QVariant &value);
QString dump_json(const nlohmann::ordered_json &value);
// Decoded JSON text, objects in the text's order, in linear time; nullopt when it is no JSON or
// nested deeper than max_json_depth. Never recurses over the text's nesting.
std::optional<nlohmann::ordered_json> read_json(std::string_view text);
// A stored JSON text decoded; a damaged one reads as the text itself, a JSON string.
nlohmann::ordered_json load_json(const QString &text);
// Nesting depth of a value (0 for a scalar), counted without recursion.
int json_depth(const nlohmann::ordered_json &value);

// The plain Qt form of a JSON value (objects as QVariantMap, arrays as QVariantList): the QML boundary.
QVariant from_json(const nlohmann::ordered_json &value);
// An object's entries as a QVariantMap (sorted by key); anything else gives an empty map.
QVariantMap to_variant_map(const nlohmann::ordered_json &value);
// JSON for a plain Qt value; a QVariant that holds JSON gives it unchanged.
nlohmann::ordered_json to_json(const QVariant &value);
inline QVariant json_variant(const nlohmann::ordered_json &value)
{
    return QVariant::fromValue(value);
}
bool holds_json(const QVariant &value);

// Python's text of a value in a summary line: none is "None", booleans "True" and "False".
QString summary_text(const QVariant &value);
// Bytes for a text given to a blob column: one byte per character up to U+00FF, escapes above.
QByteArray blob_from_text(const QString &text);
QString uuid_hex(const QUuid &uuid);
QUuid parse_uuid(const QString &text);  // null QUuid when the text is no UUID
// A version-1 UUID whose node is random, so it carries no hardware address.
QUuid new_device_uuid();

// The value bound for a field's column; throws StoreError for a value the field cannot store.
QVariant to_stored(const Field &field, const QVariant &value);
// The read-back form of a column's value.
QVariant from_stored(const Field &field, const QVariant &raw);

}  // namespace store_values
