/*
 * Converts values between the forms a Record holds, the forms SQLite stores, and JSON. to_stored
 * runs on each value before it is bound and from_stored on each column read back; both choose the
 * conversion by the field's kind and pass null through. JSON text is written by the write_json
 * functions, which keep the key order of an ordered_json, and read by load_json. Input that does
 * not fit its kind is refused with a StoreError for integers and tokens when written, while dates
 * and plain UUIDs pass through unchanged.
 */
#include "appcode/models/stored_values.h"

#include "appcode/ascii.h"
#include "appcode/models/connection.h"
#include "appcode/models/token_vault.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <sys/random.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

using nlohmann::ordered_json;

namespace {

// Bool is not counted here, so callers that treat it differently test for it themselves.
bool is_integral(const QVariant &value)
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
        return true;
    default:
        return false;
    }
}

// Text must be a whole number once trimmed: " 120 " gives 120, while "120.5" throws. NaN and
// infinity match none of the branches and end at the throw as well.
qint64 integer_for_db(const Field &field, const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (is_integral(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return qint64(d);  // truncates, as int() does
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    throw StoreError(QStringLiteral("invalid value for %1: %2").arg(field.name, store_values::summary_text(value)));
}

// Text counts by being non-empty, not by what it says, so "0" is true. The default branch compares
// as a number, and a type with no numeric form gives 0.0 and so false.
bool truthy(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantList:
        return !value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::QByteArray:
        return !value.toByteArray().isEmpty();
    default:
        return value.toDouble() != 0.0;
    }
}

// to_chars without a precision gives the shortest digits that read back as the same double. A bare
// whole number gets ".0" so that it is read again as a float: 120.0 comes out as "120" and becomes
// "120.0", while 1e+30 stays as it is.
QString python_float(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

void write_json_string(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c < 0x20 || c > 0x7e)
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
}

// Puts a space after each comma and colon, so an array of 1 and 2 is "[1, 2]". Each level of
// nesting is one more call, so very deep values cost stack; json_depth measures the depth without
// recursion.
void write_json(QString &out, const ordered_json &value)
{
    switch (value.type()) {
    case ordered_json::value_t::null:
        out += QStringLiteral("null");
        return;
    case ordered_json::value_t::boolean:
        out += value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case ordered_json::value_t::number_integer:
        out += QString::number(value.get<std::int64_t>());
        return;
    case ordered_json::value_t::number_unsigned:
        out += QString::number(value.get<std::uint64_t>());
        return;
    case ordered_json::value_t::number_float:
        out += python_float(value.get<double>());
        return;
    case ordered_json::value_t::string:
        write_json_string(out, QString::fromStdString(value.get_ref<const std::string &>()));
        return;
    case ordered_json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const ordered_json &item : value) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            write_json(out, item);
        }
        out += QLatin1Char(']');
        return;
    }
    case ordered_json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            write_json_string(out, QString::fromStdString(it.key()));
            out += QStringLiteral(": ");
            write_json(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded:
        break;
    }
    throw StoreError(QStringLiteral("this value cannot be written as JSON"));
}

// The same text layout for plain Qt values. Mappings come out sorted by key, since QVariantMap
// keeps them so and a hash is turned into one first: b then a is written as a then b. To keep an
// order, pass an ordered_json.
void write_json(QString &out, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        out += QStringLiteral("null");
        return;
    }
    // Tested ahead of the switch because the JSON type is registered at run time and has no
    // QMetaType constant to use as a case.
    if (store_values::holds_json(value)) {
        write_json(out, value.value<ordered_json>());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out += python_float(value.toDouble());
        return;
    case QMetaType::QString:
        write_json_string(out, value.toString());
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QVariant &item : value.toList()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            write_json(out, item);
        }
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            write_json_string(out, it.key());
            out += QStringLiteral(": ");
            write_json(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    case QMetaType::QByteArray:
        throw StoreError(QStringLiteral("bytes cannot be written as JSON"));
    default:
        if (is_integral(value)) {
            // toString keeps the full range of unsigned 64-bit values, which a cast to qint64
            // would not.
            out += value.toString();
            return;
        }
        // Other types, a QUuid for one, are written as the string that toString gives.
        write_json_string(out, value.toString());
    }
}

// The stored form itself ("YYYY-MM-DD HH:MM:SS" with an optional non-zero 6-digit fraction): the
// usual case on reading, checked without the pattern or any copy. The long way would give such text
// back unchanged, a date that does not exist included, so its numbers need no check.
bool already_stored_form(const QString &text)
{
    const qsizetype size = text.size();
    // 19 characters are the form without a fraction, 26 the one with a point and six digits. The
    // shorter text is compared with the first 19 characters of the shape.
    if (size != 19 && size != 26)
        return false;
    static const char shape[] = "dddd-dd-dd dd:dd:dd.dddddd";
    const QChar *chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (shape[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(shape[i]))
            return false;
    }
    // Index 20 is the first digit after the point. A fraction of six zeros takes the long way,
    // which drops it, so that one moment has one stored text.
    return size == 19 || QStringView(text).sliced(20) != QLatin1String("000000");
}

}  // namespace

namespace store_values {

// Local time, with no zone in the text. The clock is read once and split into seconds and
// microseconds, so the two parts belong together: a remainder of 42 is written as ".000042", and a
// remainder of 0 adds nothing.
QString now_text()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(micros / 1000000);
    const int fraction = int(micros % 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    QString text = QString::fromLatin1(buffer);
    if (fraction)
        text += QStringLiteral(".%1").arg(fraction, 6, 10, QLatin1Char('0'));
    return text;
}

// Pads short forms to the stored one: "2024-3-5" gives "2024-03-05 00:00:00", as the groups that
// did not match read as 0. Text of another shape, or with a date or time that does not exist, is
// returned as it came, so callers cannot count on a valid date.
QString normalize_datetime(const QString &text)
{
    if (already_stored_form(text))
        return text;
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: (\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,6}))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt(), minute = match.captured(5).toInt(), second = match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return text;
    // The digits are a decimal fraction, so zeros are added on the right: "5" becomes 500000
    // microseconds and "05" becomes 50000.
    const int micro = match.captured(7).leftJustified(6, QLatin1Char('0')).toInt();
    QString result = QStringLiteral("%1-%2-%3 %4:%5:%6")
                         .arg(date.year(), 4, 10, QLatin1Char('0'))
                         .arg(date.month(), 2, 10, QLatin1Char('0'))
                         .arg(date.day(), 2, 10, QLatin1Char('0'))
                         .arg(hour, 2, 10, QLatin1Char('0'))
                         .arg(minute, 2, 10, QLatin1Char('0'))
                         .arg(second, 2, 10, QLatin1Char('0'));
    if (micro)
        result += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
    return result;
}

QString dump_json(const QVariant &value)
{
    QString out;
    write_json(out, value);
    return out;
}

QString dump_json(const ordered_json &value)
{
    QString out;
    write_json(out, value);
    return out;
}

std::optional<ordered_json> read_json(std::string_view text)
{
    return ordered_json_reader::read(text);
}

// Text that does not parse becomes a JSON string holding it, so abc reads as "abc", and the next
// save writes it with the quotes.
ordered_json load_json(const QString &text)
{
    const std::string bytes = text.toStdString();
    std::optional<ordered_json> parsed = read_json(bytes);
    if (!parsed)
        return bytes;  // as the earlier program did: the text itself
    return std::move(*parsed);
}

// A plain value has depth 0, an empty array 1. For {"a": [1]} the object is taken at 0 and gives
// 1, its array at 1 gives 2, and the number is skipped, so the answer is 2. The pending list
// replaces recursion, so deep input cannot exhaust the call stack.
int json_depth(const ordered_json &value)
{
    int deepest = 0;
    std::vector<std::pair<const ordered_json *, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        // Copied out rather than referenced, because pop_back ends the entry and emplace_back may
        // move the vector's storage.
        const auto [item, depth] = pending.back();
        pending.pop_back();
        if (!item->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const ordered_json &child : *item)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Meant for QML and other plain Qt users: key order is lost, as QVariantMap sorts its keys. Null
// becomes an invalid QVariant.
QVariant from_json(const ordered_json &value)
{
    switch (value.type()) {
    case ordered_json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), from_json(it.value()));
        return map;
    }
    case ordered_json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const ordered_json &item : value)
            list << from_json(item);
        return list;
    }
    case ordered_json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case ordered_json::value_t::boolean:
        return value.get<bool>();
    case ordered_json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case ordered_json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        // The JSON parser keeps non-negative integers as unsigned. Those that fit become qint64,
        // the type negative ones have, so code comparing types sees one kind of integer; larger
        // ones stay quint64.
        return number <= std::uint64_t(INT64_MAX) ? QVariant(qint64(number)) : QVariant(quint64(number));
    }
    case ordered_json::value_t::number_float:
        return value.get<double>();
    default:
        return {};
    }
}

QVariantMap to_variant_map(const ordered_json &value)
{
    if (!value.is_object())
        return {};
    return from_json(value).toMap();
}

// The way back from from_json, and wider: bytes, UUIDs and other Qt types get a text form here. An
// ordered_json inside the variant is returned with its key order kept.
ordered_json to_json(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return nullptr;
    if (holds_json(value))
        return value.value<ordered_json>();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        // Each byte becomes the character with the same number, so 0xe9 gives U+00E9.
        // blob_from_text turns such characters back into the same bytes.
        return QString::fromLatin1(value.toByteArray()).toStdString();
    case QMetaType::QUuid:
        return uuid_hex(value.toUuid()).toStdString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ordered_json array = ordered_json::array();
        for (const QVariant &item : value.toList())
            array.push_back(to_json(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        ordered_json object = ordered_json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = to_json(it.value());
        return object;
    }
    default:
        // Handled before the other integers, since a value above the signed maximum would turn
        // negative in toLongLong.
        if (value.typeId() == QMetaType::ULongLong)
            return std::uint64_t(value.toULongLong());
        if (is_integral(value))
            return std::int64_t(value.toLongLong());
        return value.toString().toStdString();
    }
}

bool holds_json(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ordered_json>();
}

QString summary_text(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("None");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

QByteArray blob_from_text(const QString &text)
{
    QByteArray bytes;
    for (const char32_t cp : text.toUcs4()) {
        if (cp <= 0xff)
            bytes += char(cp);
        else if (cp <= 0xffff)
            bytes += QStringLiteral("\\u%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toLatin1();
        else
            bytes += QStringLiteral("\\U%1").arg(uint(cp), 8, 16, QLatin1Char('0')).toLatin1();
    }
    return bytes;
}

QString uuid_hex(const QUuid &uuid)
{
    return QString::fromLatin1(uuid.toRfc4122().toHex());
}

// Accepts braces, dashes and the urn:uuid: prefix by removing them wherever they stand; exactly 32
// hex digits must remain. Other text gives a null QUuid, which callers test for.
QUuid parse_uuid(const QString &text)
{
    QString hex = text.trimmed();
    hex.remove(QStringLiteral("urn:")).remove(QStringLiteral("uuid:"));
    hex.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    // Checked before decoding because fromHex silently skips characters that are not hex digits.
    if (hex.size() != 32 || !ascii::all_of(hex, ascii::is_hex_digit))
        return {};
    return QUuid::fromRfc4122(QByteArray::fromHex(hex.toLatin1()));
}

QUuid new_device_uuid()
{
    uuid_t raw;
    // Fills all 16 bytes. The time and clock sequence in bytes 0 to 9 are kept; bytes 10 to 15,
    // the node, are overwritten next.
    uuid_generate_time(raw);
    // RFC 4122 4.5: a random node with the multicast bit set, never a network card's address. The
    // kernel's generator, as libsodium's own on Linux, so the first start needs no crypto library.
    if (getrandom(raw + 10, 6, 0) != 6)
        throw StoreError(QStringLiteral("the system's random source could not be read"));
    // Sets the lowest bit of the node's first byte and leaves the others: 0x4c becomes 0x4d.
    raw[10] |= 0x01;
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(raw), 16));
}

// Null goes through as an invalid QVariant and is bound as NULL for any kind; whether it is
// allowed is left to the column's NOT NULL.
QVariant to_stored(const Field &field, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (field.kind) {
    case FieldKind::Auto:
    case FieldKind::Integer:
    case FieldKind::SmallInteger:
        return integer_for_db(field, value);
    case FieldKind::Boolean:
        return qint64(truthy(value) ? 1 : 0);
    case FieldKind::Char:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Written by python_float so that a whole number keeps its point: 2.0 is stored as "2.0",
        // where toString would give "2".
        if (value.typeId() == QMetaType::Double)
            return python_float(value.toDouble());
        // A null QString would be bound as NULL; the empty text is a value here.
        return value.toString().isNull() ? QStringLiteral("") : value.toString();
    case FieldKind::Json:
        return dump_json(value);
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // QDateTime holds milliseconds and the stored fraction has six digits, so 45 ms
            // becomes 45000 and is written as ".045000".
            const int micro = dt.time().msec() * 1000;
            QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (micro)
                text += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
            return text;
        }
        return normalize_datetime(value.toString());
    case FieldKind::Uuid: {
        if (value.typeId() == QMetaType::QUuid)
            return uuid_hex(value.toUuid());
        const QUuid parsed = parse_uuid(value.toString());
        // Text that is no UUID is stored as it stands, and from_stored hands it back the same way.
        return parsed.isNull() ? value.toString() : uuid_hex(parsed);
    }
    case FieldKind::SecretUuid: {
        const QUuid token = value.typeId() == QMetaType::QUuid ? value.toUuid() : parse_uuid(value.toString());
        // Unlike a plain UUID, a token that does not parse is refused. The message names the field
        // and leaves out the value, so the token does not end up in an error text.
        if (token.isNull())
            throw StoreError(QStringLiteral("invalid value for %1").arg(field.name));
        return token_vault::seal(token);
    }
    case FieldKind::Blob: {
        const QByteArray bytes = value.typeId() == QMetaType::QString ? blob_from_text(value.toString())
                                                                      : value.toByteArray();
        // A null QByteArray would be bound as NULL, which a NOT NULL column such as the playlist
        // image refuses.
        return bytes.isNull() ? QByteArray("") : bytes;
    }
    }
    return value;
}

// SQLite may return another type than the column declares, so the raw value's own type is looked
// at as well. What cannot be converted is mostly handed back raw, so one odd value does not stop
// the reading of a whole table.
QVariant from_stored(const Field &field, const QVariant &raw)
{
    if (raw.isNull() || !raw.isValid())
        return {};
    switch (field.kind) {
    case FieldKind::Auto:
    case FieldKind::Integer:
    case FieldKind::SmallInteger: {
        if (is_integral(raw))
            return raw.toLongLong();
        bool ok = false;
        const qint64 number = raw.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(number) : raw;
    }
    case FieldKind::Boolean:
        return truthy(raw);
    case FieldKind::Char:
        return raw.toString();
    case FieldKind::Json:
        // A JSON column has numeric affinity in SQLite: the JSON text 120 is kept as an integer
        // and arrives here as a number. Such a value is converted directly instead of being
        // parsed.
        if (raw.typeId() == QMetaType::QString || raw.typeId() == QMetaType::QByteArray)
            return json_variant(load_json(raw.toString()));
        return json_variant(to_json(raw));
    case FieldKind::DateTime:
        return raw.typeId() == QMetaType::QString ? QVariant(normalize_datetime(raw.toString())) : raw;
    case FieldKind::Uuid: {
        const QUuid parsed = parse_uuid(raw.toString());
        return parsed.isNull() ? raw : QVariant(parsed);
    }
    case FieldKind::SecretUuid: {
        const std::optional<QUuid> token = token_vault::open(raw.toString());
        // A token that cannot be opened is reported and read as null, so the rest of the row still
        // loads and the record looks like one without a token.
        if (!token) {
            report_store_failure(QStringLiteral("reading the login token"), QStringLiteral("it cannot be unsealed"));
            return {};
        }
        return *token;
    }
    case FieldKind::Blob:
        return raw.toByteArray();
    }
    return raw;
}

}  // namespace store_values
