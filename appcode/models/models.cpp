/*
 * Keeps the application's records in one SQLite file through Qt SQL, turning dynamic values into
 * columns and back by declared field kinds. A Record holds one row as values beside presence
 * flags: saving sends the present values through to_db into a bound statement, and select sends
 * the columns read through from_db. Both run their SQL in store_exec, which needs a successful
 * initialize_connection_to_db first and turns driver errors into SqlError. Missing columns are
 * added by validate_database, or by Record::save when an insert trips over one. The open folder
 * and the transaction depth are process-wide state.
 */
#include "appcode/models/models.h"

#include "appcode/const.h"
#include "appcode/models/token_vault.h"
#include "kivy_translate/kvtranslate.h"
#include "appcode/utils/misc.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <sodium.h>
#include <uuid/uuid.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// A named entry in Qt's connection registry, so this store does not touch the application's
// default connection.
const QString connection_name = QStringLiteral("zeltamar_store");
// The folder of the open store. Empty means that no connection is usable, and store_database
// refuses to work then.
QString &folder_holder()
{
    static QString folder;
    return folder;
}
// 0 outside a transaction and 1 inside. It does not climb higher, because a nested
// store_transaction call runs its function without raising it.
int transaction_depth = 0;

// Builds the whole line first and writes it in one call, then flushes so that it is out even if
// the process ends soon afterwards.
void report_failure(const QString &what, const QString &text)
{
    const QByteArray line = ("store: " + what + " failed: " + text + '\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Prefers SQLite's own message, because Record::save searches it for the name of a missing column.
// The mask reduces an extended result code to its primary one: a unique violation, 2067, becomes
// 19, which SqlError::operational compares with.
SqlError sql_error(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return SqlError(text, error.nativeErrorCode().toInt() & 0xff);
}

// Python's text of a value in a summary line: none is "None".
QString summary_text(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("None");
    // Tested before the general conversion, since QVariant would spell a bool in lower case.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// True just for values held as an integer type. Bool, floating point and numeric text are left
// out, so callers can treat them by rules of their own.
bool is_integral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Tries bool, integer, finite float and numeric text in turn, and throws StoreError when none
// fits. So 3.9 gives 3 and " 12 " gives 12, while "3.5" and the empty text are refused.
qint64 integer_for_db(const Field &field, const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (is_integral(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // NaN and the infinities have no integer form and fall through to the throw.
        const double d = value.toDouble();
        if (std::isfinite(d))
            return qint64(d);  // truncates, as int() does
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // The ok flag tells a real 0 from text that is not a number.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    throw StoreError(QStringLiteral("invalid value for %1: %2").arg(field.name, summary_text(value)));
}

// Python's truth rules: empty text and empty containers are false, numbers are compared with zero.
// Text counts by its length and not by its meaning, so "0" and "false" are both true.
bool truthy(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::QString: return !value.toString().isEmpty();
    case QMetaType::QVariantList: return !value.toList().isEmpty();
    case QMetaType::QVariantMap: return !value.toMap().isEmpty();
    case QMetaType::QByteArray: return !value.toByteArray().isEmpty();
    default: return value.toDouble() != 0.0;
    }
}

// Writes a double as Python does: the shortest digits that read back to the same value, and always
// recognisable as a float.
QString python_float(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number comes out of to_chars without a point, so 120.0 gives "120" and becomes
    // "120.0". A text with an exponent, such as "1e+30", is already a float and stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The stored form of one value.
QVariant to_db(const Field &field, const QVariant &value)
{
    // An invalid QVariant is bound as SQL NULL. Whether the column accepts it is left to the
    // table's NOT NULL constraint.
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
        // Bool and double get Python's spelling, "True" or "120.0", where QVariant's own text
        // would be "true" or "120".
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (value.typeId() == QMetaType::Double)
            return python_float(value.toDouble());
        // A null QString would be bound as NULL; the empty text is a value here.
        return value.toString().isNull() ? QStringLiteral("") : value.toString();
    case FieldKind::Json:
        return store_values::dump_json(value);
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // QDateTime resolves only milliseconds, so 7 ms becomes 7000 and is written ".007000".
            // A zero fraction is left out, which keeps the text in the form that
            // already_stored_form accepts.
            const int micro = dt.time().msec() * 1000;
            QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (micro)
                text += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
            return text;
        }
        return store_values::normalize_datetime(value.toString());
    case FieldKind::Uuid: {
        if (value.typeId() == QMetaType::QUuid)
            return store_values::uuid_hex(value.toUuid());
        // Text that does not parse is stored unchanged, and from_db hands it back unchanged as
        // well.
        const QUuid parsed = store_values::parse_uuid(value.toString());
        return parsed.isNull() ? value.toString() : store_values::uuid_hex(parsed);
    }
    case FieldKind::SecretUuid: {
        const QUuid token = value.typeId() == QMetaType::QUuid ? value.toUuid()
                                                                : store_values::parse_uuid(value.toString());
        // Unlike a plain Uuid, unparsable text is refused here, so it cannot reach the column
        // unsealed. The message names the field but leaves the value out.
        if (token.isNull())
            throw StoreError(QStringLiteral("invalid value for %1").arg(field.name));
        return token_vault::seal(token);
    }
    case FieldKind::Blob: {
        const QByteArray bytes = value.typeId() == QMetaType::QString ? store_values::blob_from_text(value.toString())
                                                                       : value.toByteArray();
        // A null QByteArray would be bound as NULL. The default image is the empty text, for which
        // blob_from_text appends nothing and returns a null array, so the NOT NULL column depends
        // on this replacement.
        return bytes.isNull() ? QByteArray("") : bytes;
    }
    }
    return value;
}

// The read-back form of one stored value.
QVariant from_db(const Field &field, const QVariant &raw)
{
    if (raw.isNull() || !raw.isValid())
        return {};
    switch (field.kind) {
    case FieldKind::Auto:
    case FieldKind::Integer:
    case FieldKind::SmallInteger: {
        // SQLite does not force a column's declared type on its values, so a number may come back
        // as text. Text that is no number is returned raw instead of failing the row.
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
        // A column declared JSON has numeric affinity in SQLite: the text 5 is kept as the integer
        // 5 and comes back as a number, with nothing left to parse.
        if (raw.typeId() != QMetaType::QString && raw.typeId() != QMetaType::QByteArray)
            return raw;
        return store_values::load_json(raw.toString());
    case FieldKind::DateTime:
        // Texts in a looser form are brought to the stored form on reading too, so callers see one
        // layout whatever wrote the row.
        return raw.typeId() == QMetaType::QString ? QVariant(store_values::normalize_datetime(raw.toString())) : raw;
    case FieldKind::Uuid: {
        const QUuid parsed = store_values::parse_uuid(raw.toString());
        return parsed.isNull() ? raw : QVariant(parsed);
    }
    case FieldKind::SecretUuid: {
        const std::optional<QUuid> token = token_vault::open(raw.toString());
        // A token that cannot be unsealed reads as null and is reported, instead of throwing, so
        // the rest of the row still loads.
        if (!token) {
            report_failure(QStringLiteral("reading the login token"), QStringLiteral("it cannot be unsealed"));
            return {};
        }
        return *token;
    }
    case FieldKind::Blob:
        return raw.toByteArray();
    }
    return raw;
}

QStringList table_columns(const QString &table)
{
    QSqlQuery query = store_exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList columns;
    while (query.next())
        columns << query.value(1).toString();
    query.finish();
    return columns;
}

// Formats names as Python prints a list, such as ['cdate', 'mdate']. Quotes inside an item are not
// escaped, so the result is for log lines only.
QString python_list(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items)
        parts << QLatin1Char('\'') + item + QLatin1Char('\'');
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Adds one declared column. A NOT NULL column needs a table rebuild, which runs inside one
// transaction: a crash between dropping the old table and renaming the copy must not lose it.
void add_column(const Model &model, const Field &field)
{
    // Rows already in the table would have no value to take. The test comes before any SQL, so a
    // refusal leaves the table untouched.
    if (!field.null && !field.has_default())
        throw StoreError(field.name + QStringLiteral(" is not null but has no default"));
    const QString table = quoted(model.table());
    // SQLite can append a nullable column in place, and existing rows then read NULL. It refuses a
    // NOT NULL column added this way without a non-null default in the SQL, which is why the other
    // case copies the table.
    if (field.null) {
        store_exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, quoted(field.name), field.sql_type()));
        return;
    }
    const QVariant fill = to_db(field, field.default_value());  // one value for every row
    store_transaction([&] {
        QSqlQuery master = store_exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                      {model.table()});
        if (!master.next())
            throw StoreError(QStringLiteral("no table ") + model.table());
        const QString create_sql = master.value(0).toString();
        // Only one row was fetched, so the statement is still open. SQLite refuses to drop a table
        // while a read is pending, so it has to be closed here.
        master.finish();
        QStringList index_sqls;
        // Dropping the table drops its indexes, so their definitions are collected beforehand.
        // Rows without SQL are the indexes SQLite makes for constraints, which come back with the
        // table itself.
        QSqlQuery indexes = store_exec(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
            {model.table()});
        while (indexes.next())
            index_sqls << indexes.value(0).toString();
        indexes.finish();
        const QStringList old_columns = table_columns(model.table());

        // The first opening and the last closing parenthesis enclose the column list, including
        // inner pairs such as VARCHAR(255).
        const int open = create_sql.indexOf(QLatin1Char('('));
        const int close = create_sql.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            throw StoreError(QStringLiteral("unreadable definition of ") + model.table());
        const QString copy = quoted(model.table() + QStringLiteral("__tmp__"));
        // The slice keeps the opening parenthesis but not the closing one, so the new column can
        // be appended. A body ("id" INTEGER NOT NULL PRIMARY KEY) gains , "mdate" DATETIME NOT
        // NULL and is then closed again.
        const QString copy_sql = QStringLiteral("CREATE TABLE %1 ").arg(copy) + create_sql.mid(open, close - open)
                                 + QStringLiteral(", %1 %2 NOT NULL)").arg(quoted(field.name), field.sql_type());
        QStringList column_list;
        for (const QString &column : old_columns)
            column_list << quoted(column);
        const QString columns = column_list.join(QStringLiteral(", "));

        store_exec(copy_sql);
        // The old columns are named on both sides, so values are matched by name and not by
        // position. The single bound value fills the new column in the copied rows.
        store_exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, ? FROM %4")
                       .arg(copy, columns, quoted(field.name), table),
                   {fill});
        // The original goes only after the copy is filled, and its name must be free before the
        // rename.
        store_exec(QStringLiteral("DROP TABLE %1").arg(table));
        store_exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, table));
        // Run last, because the saved statements refer to the table by its original name and reuse
        // index names that the drop has freed.
        for (const QString &sql : index_sqls)
            store_exec(sql);
    });
}

void write_json_string(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            if (c < 0x20 || c > 0x7e)
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
}

// Appends one value to the text and calls itself for the items of lists and maps. The separators
// ", " and ": " are those of Python's json.dumps.
void write_json(QString &out, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        out += QStringLiteral("null");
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
        // QVariantMap is sorted by key, so the stored text is too: b and a set in that order are
        // written as {"a": 2, "b": 1}.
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
        // There is no byte type in JSON. Throwing here makes the whole save fail instead of
        // storing altered bytes.
        throw StoreError(QStringLiteral("bytes cannot be written as JSON"));
    default:
        if (is_integral(value)) {
            out += value.toString();
            return;
        }
        write_json_string(out, value.toString());
    }
}

// Has to come first in a model: Record takes index 0 as the id without looking at the name.
Field auto_field()
{
    return {QStringLiteral("id"), FieldKind::Auto};
}

// Wraps a fixed default as a function, the form in which a Field keeps its default. Each call
// builds a new QVariant, so records do not share one.
template <typename T>
std::function<QVariant()> constant(T value)
{
    return [value] { return QVariant::fromValue(value); };
}

}  // namespace

bool SqlError::operational() const
{
    // Constraint, mismatch and too-big are the refusals of a value; the rest is operational.
    return native_code != 19 && native_code != 20 && native_code != 18;
}

// SQLite takes only an affinity from these names and does not enforce the length in VARCHAR(255).
QString Field::sql_type() const
{
    switch (kind) {
    case FieldKind::Auto: case FieldKind::Boolean: case FieldKind::Integer: case FieldKind::SmallInteger:
        return QStringLiteral("INTEGER");
    case FieldKind::Char: return QStringLiteral("VARCHAR(255)");
    case FieldKind::Json: return QStringLiteral("JSON");
    case FieldKind::DateTime: return QStringLiteral("DATETIME");
    case FieldKind::Uuid: case FieldKind::SecretUuid: return QStringLiteral("TEXT");
    case FieldKind::Blob: return QStringLiteral("BLOB");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("TEXT");
}

// For the id this gives "id" INTEGER NOT NULL PRIMARY KEY. With exactly the type INTEGER, SQLite
// makes the column an alias of the row id and assigns it when an insert leaves it out, which
// plain_save relies on. Uniqueness is not part of the definition, since create_table adds an index
// for it.
QString Field::sql_definition() const
{
    QString definition = quoted(name) + QLatin1Char(' ') + sql_type();
    if (!null)
        definition += QStringLiteral(" NOT NULL");
    if (kind == FieldKind::Auto)
        definition += QStringLiteral(" PRIMARY KEY");
    return definition;
}

// ---- Model ----------------------------------------------------------------------------------------

Model::Model(QString class_name, std::vector<Field> fields)
    : class_name_(std::move(class_name)), table_(class_name_.toLower()), fields_(std::move(fields))
{
}

// The pointer refers into the model's own list and is null for an unknown name.
const Field *Model::field(const QString &name) const
{
    const int index = field_index(name);
    return index < 0 ? nullptr : &fields_[size_t(index)];
}

// The position returned also indexes a Record's values and flags and the columns that select asks
// for, so all of them depend on one field order. An unknown name gives -1.
int Model::field_index(const QString &name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name)
            return int(i);
    return -1;
}

QStringList Model::field_names() const
{
    QStringList names;
    for (const Field &f : fields_)
        names << f.name;
    return names;
}

bool Model::table_exists() const
{
    QSqlQuery query = store_exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                 {table_});
    return query.next();
}

// An existing table is left as it is, even if it lacks columns; adding those is the job of
// _verify_structure. The transaction keeps a table from being left behind without its unique
// indexes, which are named like song_name.
void Model::create_table() const
{
    QStringList definitions;
    for (const Field &f : fields_)
        definitions << f.sql_definition();
    store_transaction([&] {
        store_exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(table_), definitions.join(QStringLiteral(", "))));
        for (const Field &f : fields_)
            if (f.unique)
                store_exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                               .arg(quoted(table_ + QLatin1Char('_') + f.name), quoted(table_), quoted(f.name)));
    });
}

// Expects the table to exist: a missing one has no columns, so all fields would count as missing.
// Columns are added one at a time, and if one throws, those added before it stay unless the caller
// holds a transaction. A later run then finds only the rest.
void Model::_verify_structure() const
{
    const QStringList columns = table_columns(table_);
    QStringList missing;
    for (const Field &f : fields_)
        if (!columns.contains(f.name))
            missing << f.name;
    if (missing.isEmpty())
        return;
    debug_print("Missing columns, need to make migration:");
    debug_print(python_list(missing));
    for (const QString &name : missing) {
        debug_print(table_, name);
        add_column(*this, *field(name));
    }
}

// Builds a record in memory and writes nothing to the database. Defaults go in first so that the
// given values replace them. A field with neither stays absent, and plain_save then leaves its
// column out of the statement.
Record Model::create(const QVariantMap &values) const
{
    Record record(*this);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].has_default()) {
            record.values_[i] = fields_[i].default_value();
            record.present_[i] = true;
        }
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.set(it.key(), it.value());
    return record;
}

// The tail is appended to the SQL as it stands, so values belong in binds and not in the text.
std::vector<Record> Model::select(const QString &tail, const QVariantList &binds) const
{
    QStringList columns;
    for (const Field &f : fields_)
        columns << quoted(f.name);
    QSqlQuery query = store_exec(
        QStringLiteral("SELECT %1 FROM %2 ").arg(columns.join(QStringLiteral(", ")), quoted(table_)) + tail, binds);
    std::vector<Record> rows;
    while (query.next()) {
        Record record(*this);
        for (size_t i = 0; i < fields_.size(); ++i) {
            // Columns were requested in field order, so result position i is field i. Marking them
            // all present means that saving a loaded record writes its full row, not just what was
            // changed.
            record.values_[i] = from_db(fields_[i], query.value(int(i)));
            record.present_[i] = true;
        }
        rows.push_back(std::move(record));
    }
    return rows;
}

// Throws DoesNotExist when there is no such row, so a caller that expects gaps has to catch it.
Record Model::get_by_id(qint64 id) const
{
    std::vector<Record> rows = select(QStringLiteral("WHERE \"id\" = ? LIMIT 1"), {id});
    if (rows.empty())
        throw DoesNotExist(QStringLiteral("%1 instance matching query does not exist: id = %2").arg(class_name_).arg(id));
    return std::move(rows.front());
}

qint64 Model::count() const
{
    QSqlQuery query = store_exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(table_)));
    return query.next() ? query.value(0).toLongLong() : 0;
}

namespace models {

// The model is built on first use and lives until the program ends, so records can keep a pointer
// to it. As there is one instance, its address serves as its identity, which add_details depends
// on.
const Model &User()
{
    static const Model model(QStringLiteral("User"), {
        auto_field(),
        {QStringLiteral("username"), FieldKind::Char, true},
        {QStringLiteral("device_uuid"), FieldKind::Uuid, true},
        {QStringLiteral("token"), FieldKind::SecretUuid, true},
    });
    return model;
}

const Model &Setting()
{
    static const Model model(QStringLiteral("Setting"), {
        auto_field(),
        {QStringLiteral("first_run"), FieldKind::Boolean, false, false, constant(true)},
        {QStringLiteral("auto_sync"), FieldKind::Boolean, false, false, constant(false)},
        {QStringLiteral("lang"), FieldKind::Char, false, false, constant(QStringLiteral("EN"))},
        {QStringLiteral("version"), FieldKind::Char},
        {QStringLiteral("footswitch_settings"), FieldKind::Json, false, false, constant(QVariantMap{})},
        {QStringLiteral("sound_settings"), FieldKind::Json, false, false, constant(QVariantMap{})},
        {QStringLiteral("preferences"), FieldKind::Json, false, false, constant(QVariantMap{})},
    });
    return model;
}

// Both dates use a function that reads the clock on each create. Passing now_text() through
// constant would freeze them at the moment the model was first used.
const Model &Song()
{
    static const Model model(QStringLiteral("Song"), {
        auto_field(),
        {QStringLiteral("name"), FieldKind::Char, false, true},
        {QStringLiteral("is_cover"), FieldKind::Boolean, false, false, constant(false)},
        {QStringLiteral("favorite"), FieldKind::Boolean, false, false, constant(false)},
        {QStringLiteral("tempo_normal"), FieldKind::Integer},
        {QStringLiteral("tempo_concert"), FieldKind::Integer},
        {QStringLiteral("count_to"), FieldKind::SmallInteger, true},
        {QStringLiteral("division"), FieldKind::SmallInteger, true},
        {QStringLiteral("click_order"), FieldKind::Json, false, false, constant(QVariantList{})},
        {QStringLiteral("cdate"), FieldKind::DateTime, false, false, [] { return QVariant(store_values::now_text()); }},
        {QStringLiteral("mdate"), FieldKind::DateTime, false, false, [] { return QVariant(store_values::now_text()); }},
    });
    return model;
}

// The image default is an empty text, which to_db turns into an empty blob on saving.
const Model &Playlist()
{
    static const Model model(QStringLiteral("Playlist"), {
        auto_field(),
        {QStringLiteral("name"), FieldKind::Char, false, true},
        {QStringLiteral("description"), FieldKind::Char, false, false, constant(QStringLiteral(""))},
        {QStringLiteral("image"), FieldKind::Blob, false, false, constant(QStringLiteral(""))},
        {QStringLiteral("song_order"), FieldKind::Json, false, false, constant(QVariantList{})},
    });
    return model;
}

// validate_database walks this list, so a model that is not in it gets no missing columns added.
std::vector<const Model *> all()
{
    return {&User(), &Setting(), &Song(), &Playlist()};
}

}  // namespace models

// ---- Record ---------------------------------------------------------------------------------------

Record::Record(const Model &model)
    : model_(&model), values_(model.fields().size()), present_(model.fields().size(), false)
{
}

// A declared field that was not set and an unknown name both give an invalid value. Use has to
// tell an unset field from one set to null.
QVariant Record::value(const QString &name) const
{
    const int index = model_->field_index(name);
    if (index >= 0)
        return values_[size_t(index)];
    return extras_.value(name);
}

// Setting a field to null still marks it present, so the next save writes NULL. Names the model
// does not declare are kept in memory only, because plain_save walks the declared fields.
void Record::set(const QString &name, const QVariant &value)
{
    const int index = model_->field_index(name);
    if (index < 0) {
        extras_.insert(name, value);
        return;
    }
    values_[size_t(index)] = value;
    present_[size_t(index)] = true;
}

bool Record::has(const QString &name) const
{
    const int index = model_->field_index(name);
    return index >= 0 ? present_[size_t(index)] : extras_.contains(name);
}

// Looks at the value and not at the presence flag, so an id explicitly set to null counts as none.
bool Record::has_id() const
{
    return !values_[0].isNull() && values_[0].isValid();
}

// Gives 0 when there is no id, so check has_id first where that matters.
qint64 Record::id() const
{
    return values_[0].toLongLong();
}

// Leaves out fields that were not set, and takes only "details" from the undeclared values. The
// result is sorted by name.
QVariantMap Record::as_dict() const
{
    QVariantMap map;
    for (size_t i = 0; i < values_.size(); ++i)
        if (present_[i])
            map.insert(model_->fields()[i].name, values_[i]);
    if (extras_.contains(QStringLiteral("details")))
        map.insert(QStringLiteral("details"), extras_.value(QStringLiteral("details")));
    return map;
}

// The same selection as as_dict, but in the order the model declares its fields, with details
// last.
nlohmann::ordered_json Record::as_json() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (size_t i = 0; i < values_.size(); ++i)
        if (present_[i])
            object[model_->fields()[i].name.toStdString()] = store_values::to_json(values_[i]);
    if (extras_.contains(QStringLiteral("details")))
        object["details"] = store_values::to_json(extras_.value(QStringLiteral("details")));
    return object;
}

// Inserts when the record has no id or when forced, otherwise updates the row with that id. Only
// present fields are written. Returns the number of rows written, which is 0 for an update whose
// id is not in the table, and lets errors reach the caller.
int Record::plain_save(bool force_insert)
{
    const auto &fields = model_->fields();
    const bool insert = !has_id() || force_insert;
    QStringList columns;
    QVariantList binds;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The id goes into the column list only for a forced insert with a known id. An update
        // uses it in the WHERE clause instead, and a new record leaves it out so that SQLite picks
        // one.
        if (!present_[i] || (i == 0 && (!insert || !has_id())))
            continue;
        columns << quoted(fields[i].name);
        binds << to_db(fields[i], values_[i]);
    }
    const QString table = quoted(model_->table());
    if (insert) {
        QString sql;
        // An INSERT with an empty column list is not valid SQL, so SQLite's form for a row of
        // defaults is used.
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery query = store_exec(sql, binds);
        // Keeping the assigned id makes the next save of this record an update and not a second
        // row.
        if (!has_id())
            values_[0] = query.lastInsertId().toLongLong();
        present_[0] = true;
        return 1;
    }
    // Nothing but the id is set, and an UPDATE with an empty SET list would be a syntax error.
    if (columns.isEmpty())
        return 0;
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column + QStringLiteral(" = ?");
    // Bound last, because its mark in the WHERE clause follows those of the assignments.
    binds << id();
    QSqlQuery query = store_exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?").arg(table, assignments.join(QStringLiteral(", "))), binds);
    return query.numRowsAffected();
}

// Wraps plain_save so that a refused write is logged and returned as an empty optional. A missing
// column is repaired once by adding it and saving again. If that repair or the second attempt
// fails, the error is thrown on, so callers can meet both outcomes.
std::optional<int> Record::save(bool force_insert)
{
    last_save_failed_ = false;
    const QString what = QStringLiteral("saving a ") + model_->table();
    try {
        return plain_save(force_insert);
    } catch (const SqlError &error) {
        const QString text = error.text();
        if (error.operational() && text.contains(QStringLiteral("has no column named"))) {
            // SQLite ends this message with the column name: "table song has no column named
            // mdate" gives "mdate".
            const QString column = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).last();
            const Field *field = model_->field(column);
            try {
                // A column the model does not declare has no type or default to add it with.
                if (!field)
                    throw StoreError(QStringLiteral("%1 has no field %2").arg(model_->class_name(), column));
                debug_print(QStringLiteral("Adding column '%1' to model '%2'").arg(column, model_->table()));
                add_column(*model_, *field);
                debug_print(QStringLiteral("column '%1' addded").arg(column));
                return plain_save(force_insert);
            } catch (const StoreError &retry_error) {
                last_save_failed_ = true;
                report_failure(what, retry_error.text());
                throw;
            }
        }
        last_save_failed_ = true;
        report_failure(what, text);
        debug_print(text);
        return std::nullopt;
    } catch (const StoreError &error) {
        last_save_failed_ = true;
        report_failure(what, error.text());
        debug_print(error.text());
        return std::nullopt;
    }
}

// Unlike save, this lets errors through to the caller, tries no repair and leaves the last-save
// flag alone.
void Record::insert()
{
    plain_save(true);
}

// The record itself keeps its values and its id. A plain save afterwards is an update that matches
// no row and returns 0; bringing the row back needs a forced insert.
void Record::delete_instance()
{
    store_exec(QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(quoted(model_->table())), {id()});
}

// Stores a ready-made summary under "details", which as_dict and as_json pass on. It is a
// snapshot, so call it again after changing the fields it is made of. Models other than Song and
// Playlist are left alone.
void Record::add_details()
{
    if (model_ == &models::Song()) {
        // An unset or null division converts to 0 and takes the default. A division without an
        // entry in the table keeps the label "None".
        qint64 key = value(QStringLiteral("division")).toLongLong();
        if (key == 0)
            key = Const::MetronomeConst::DEFAULT_DIVISION;
        QString label = QStringLiteral("None");
        for (const auto &[division, text] : Const::MetronomeConst::ALLOWED_DIVISIONS())
            if (division == key)
                label = text;
        // With a count of 4, tempos 120 and null, and a label L, this gives "4 | L | 120 | None".
        extras_.insert(QStringLiteral("details"),
                       QStringList{summary_text(value(QStringLiteral("count_to"))), label,
                                   summary_text(value(QStringLiteral("tempo_normal"))),
                                   summary_text(value(QStringLiteral("tempo_concert")))}
                           .join(QStringLiteral(" | ")));
    } else if (model_ == &models::Playlist()) {
        const qsizetype count = value(QStringLiteral("song_order")).toList().size();
        extras_.insert(QStringLiteral("details"),
                       Trans::_("Songs") + QStringLiteral(": ") + QString::number(count));
    }
}

// ---- connection -----------------------------------------------------------------------------------

void initialize_connection_to_db(const QString &persistent_folder)
{
    const QString location = QDir(persistent_folder).filePath(QStringLiteral("zeltamar.db"));
    debug_print("database_location", location);
    // The file holds the account's credentials: make it owner-only before SQLite creates it.
    const QByteArray path = QFile::encodeName(location);
    // O_EXCL makes the call fail if the file exists. That failure is ignored on purpose: an
    // existing database keeps its contents and mode, and SQLite takes an empty new file as an
    // empty database.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);

    // The inner block destroys the handle before removeDatabase runs, because Qt requires that no
    // copy of a connection is alive when it is removed.
    if (QSqlDatabase::contains(connection_name)) {
        {
            QSqlDatabase old = QSqlDatabase::database(connection_name, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(connection_name);
    }
    // Stays empty until the new connection is open, so after a failed open store_database throws
    // instead of handing out a dead connection.
    folder_holder().clear();
    transaction_depth = 0;
    token_vault::reset();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(location);
    // Waits up to 5000 ms for a lock held by another connection before reporting the database as
    // busy. Options take effect only if set before opening.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw sql_error(db.lastError());
    folder_holder() = persistent_folder;
}

void validate_database()
{
    for (const Model *model : models::all())
        model->_verify_structure();
}

// The second argument tells Qt not to open a closed connection by itself. The handle returned
// shares the one underlying connection.
QSqlDatabase store_database()
{
    if (folder_holder().isEmpty() || !QSqlDatabase::contains(connection_name))
        throw StoreError(QStringLiteral("Cannot use uninitialized Proxy."));
    return QSqlDatabase::database(connection_name, false);
}

QString store_folder()
{
    return folder_holder();
}

// Binds values in the order of the question marks and throws SqlError if preparing or running
// fails. Forward-only means that rows are read once with next and not kept. The returned query can
// hold its read open until it is finished or destroyed, which matters before a change of schema.
QSqlQuery store_exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(store_database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw sql_error(query.lastError());
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw sql_error(query.lastError());
    return query;
}

// Identifiers cannot be bound, so they are placed in the SQL with inner quotes doubled: a"b
// becomes "a""b".
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Commits when the function returns and rolls back when it throws, passing the exception on. Only
// the outermost call does so. A nested function that throws and is caught inside the outer one is
// not undone by itself; its statements stand or fall with the outer transaction.
void store_transaction(const std::function<void()> &fn)
{
    if (transaction_depth > 0) {
        fn();  // already inside one: the outer transaction decides
        return;
    }
    QSqlDatabase db = store_database();
    if (!db.transaction())
        throw sql_error(db.lastError());
    // Raised only once the transaction has begun, so a failed start does not make later calls
    // believe they are nested.
    ++transaction_depth;
    try {
        fn();
    } catch (...) {
        --transaction_depth;
        db.rollback();
        throw;
    }
    --transaction_depth;
    if (!db.commit()) {
        // The error is copied before the rollback, which could replace it. The rollback is needed
        // because a failed commit, for example on a busy database, can leave the transaction open.
        const SqlError error = sql_error(db.lastError());
        db.rollback();
        throw error;
    }
}

// ---- stored forms ---------------------------------------------------------------------------------

namespace store_values {

// Local time without a zone, to the microsecond. A count of 1700000000000042 splits into
// 1700000000 seconds and 42, written ".000042"; a zero fraction is left out.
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

namespace {
// The stored form itself ("YYYY-MM-DD HH:MM:SS" with an optional non-zero 6-digit fraction): the
// usual case on reading, checked without the pattern.
bool already_stored_form(const QString &text)
{
    // 19 characters without a fraction, 26 with the point and six digits.
    const qsizetype size = text.size();
    if (size != 19 && size != 26)
        return false;
    static const char shape[] = "dddd-dd-dd dd:dd:dd.dddddd";
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        // QChar::isDigit also accepts digits of other scripts, so the second test limits the match
        // to ASCII.
        if (shape[i] == 'd' ? !c.isDigit() || c.unicode() > '9' : c != QLatin1Char(shape[i]))
            return false;
    }
    const int month = text.mid(5, 2).toInt(), day = text.mid(8, 2).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 28 || text.mid(11, 2).toInt() > 23 || text.mid(14, 2).toInt() > 59
        || text.mid(17, 2).toInt() > 59)
        return false;  // days past the 28th go the long way, which knows month lengths
    // An all-zero fraction is not the stored form, so it goes on to the pattern, which drops it.
    return size == 19 || text.mid(20) != QLatin1String("000000");
}
}  // namespace

// Brings a date or a date with time to the one stored layout: "2024-3-5" becomes "2024-03-05
// 00:00:00". With that layout, comparing texts compares times. Text that does not match, or names
// an impossible date such as 30 February, is returned unchanged and not reported.
QString normalize_datetime(const QString &text)
{
    if (already_stored_form(text))
        return text;
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: (\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,6}))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Parts that were not given are captured as empty text and convert to 0, which means midnight.
    const int hour = match.captured(4).toInt(), minute = match.captured(5).toInt(), second = match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return text;
    // The fraction is padded on the right, since its digits count from the point: ".5" becomes
    // 500000 microseconds, not 5.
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

// Parses with exceptions off. Text that is not valid JSON is returned as it is, so one bad column
// does not stop a row from loading.
QVariant load_json(const QString &text)
{
    const auto parsed = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return text;
    return from_json(parsed);
}

QVariant from_json(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        // A QVariantMap sorts by key, so the order of the keys in the text is lost here.
        QVariantMap map;
        for (const auto &[key, item] : value.items())
            map.insert(QString::fromStdString(key), from_json(item));
        return map;
    }
    case nlohmann::ordered_json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const auto &item : value)
            list << from_json(item);
        return list;
    }
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        // The parser reports non-negative integers as unsigned, so an ordinary 5 arrives here and
        // becomes a qint64. Only numbers above INT64_MAX stay unsigned.
        return number <= std::uint64_t(INT64_MAX) ? QVariant(qint64(number)) : QVariant(quint64(number));
    }
    case nlohmann::ordered_json::value_t::number_float:
        return value.get<double>();
    default:
        return {};
    }
}

// Converts a value for output, recursing into lists and maps. Unlike write_json it accepts bytes,
// and it writes a UUID as undashed hex.
nlohmann::ordered_json to_json(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Double: case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    // Latin-1 maps each byte to the code point of the same number, so blob_from_text can turn the
    // text back into the same bytes.
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray()).toStdString();
    case QMetaType::QUuid: return uuid_hex(value.toUuid()).toStdString();
    case QMetaType::QVariantList: case QMetaType::QStringList: {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const QVariant &item : value.toList())
            array.push_back(to_json(item));
        return array;
    }
    case QMetaType::QVariantMap: case QMetaType::QVariantHash: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = to_json(it.value());
        return object;
    }
    default:
        // Has to come before is_integral, which accepts this type too: a number above INT64_MAX
        // would turn negative as a signed one.
        if (value.typeId() == QMetaType::ULongLong)
            return std::uint64_t(value.toULongLong());
        if (is_integral(value))
            return std::int64_t(value.toLongLong());
        return value.toString().toStdString();
    }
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

// 32 lower-case hex digits without dashes or braces, in the byte order of the RFC. This is also
// the stored form of a Uuid field.
QString uuid_hex(const QUuid &uuid)
{
    return QString::fromLatin1(uuid.toRfc4122().toHex());
}

// Accepts the dashed, braced, urn:uuid: and bare forms by removing those marks wherever they
// occur, then insists on exactly 32 hex digits. Anything else gives a null QUuid, which callers
// test for.
QUuid parse_uuid(const QString &text)
{
    QString hex = text.trimmed();
    hex.remove(QStringLiteral("urn:")).remove(QStringLiteral("uuid:"));
    hex.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    static const QRegularExpression digits(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!digits.match(hex).hasMatch())
        return {};
    return QUuid::fromRfc4122(QByteArray::fromHex(hex.toLatin1()));
}

// Makes a time-based identifier whose last six bytes, the node, are replaced with random ones. The
// time, version and variant bits stay as uuid_generate_time set them.
QUuid new_device_uuid()
{
    // Must run before randombytes_buf is used. It returns 1 if the library is already initialised,
    // so only a negative result is a failure.
    if (sodium_init() < 0)
        throw StoreError(QStringLiteral("the cryptography library could not start"));
    uuid_t raw;
    uuid_generate_time(raw);
    // RFC 4122 4.5: a random node with the multicast bit set, never a network card's address.
    randombytes_buf(raw + 10, 6);
    raw[10] |= 0x01;
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(raw), 16));
}

}  // namespace store_values
