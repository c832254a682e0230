/*
 * Declares the stored tables and turns their field lists into SQL, both to create them and to read
 * rows back as records. select names the columns in declaration order, so result column i belongs
 * to field i and fills slot i of the Record. Each model is a static built on the first call of its
 * function and kept until the program ends, which lets a Record hold a bare pointer to it.
 * Defaults are applied by Model::create and not by the database.
 */
#include "appcode/models/schema.h"

#include "appcode/models/connection.h"
#include "appcode/models/record.h"
#include "appcode/models/stored_values.h"

namespace {

// Has to come first in each field list, because Record takes slot 0 as the id.
Field auto_field()
{
    return {QStringLiteral("id"), FieldKind::Auto};
}

template <typename T>
std::function<QVariant()> constant(T value)
{
    return [value] { return QVariant::fromValue(value); };
}

std::function<QVariant()> json_constant(nlohmann::ordered_json value)
{
    return [value] { return store_values::json_variant(value); };
}

}  // namespace

// Several kinds share one SQL type, so the kind cannot be told from the table; to_stored and
// from_stored make the difference. SQLite gives columns typed JSON or DATETIME numeric affinity,
// so text that looks like a number comes back as a number.
QString Field::sql_type() const
{
    switch (kind) {
    case FieldKind::Auto:
    case FieldKind::Boolean:
    case FieldKind::Integer:
    case FieldKind::SmallInteger:
        return QStringLiteral("INTEGER");
    case FieldKind::Char:
        return QStringLiteral("VARCHAR(255)");
    case FieldKind::Json:
        return QStringLiteral("JSON");
    case FieldKind::DateTime:
        return QStringLiteral("DATETIME");
    case FieldKind::Uuid:
    case FieldKind::SecretUuid:
        return QStringLiteral("TEXT");
    case FieldKind::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

// The id becomes "id" INTEGER NOT NULL PRIMARY KEY, which in SQLite makes it the row's own number,
// filled in when an insert leaves it out. No DEFAULT clause is written.
QString Field::sql_definition() const
{
    QString definition = quoted(name) + QLatin1Char(' ') + sql_type();
    if (!null)
        definition += QStringLiteral(" NOT NULL");
    if (kind == FieldKind::Auto)
        definition += QStringLiteral(" PRIMARY KEY");
    return definition;
}

// The table name is taken from class_name_, since the parameter has been moved from by then. This
// relies on class_name_ being declared before table_ in the class.
Model::Model(QString class_name, std::vector<Field> fields, std::vector<Index> indexes)
    : class_name_(std::move(class_name)), table_(class_name_.toLower()), fields_(std::move(fields)),
      indexes_(std::move(indexes))
{
}

// The pointer leads into the model's own list and lasts as long as the model.
const Field *Model::field(const QString &name) const
{
    const int index = field_index(name);
    return index < 0 ? nullptr : &fields_[size_t(index)];
}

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

// IF NOT EXISTS lets this run again on a file that has the table. Such a table is left as it is:
// columns it lacks are not added here.
void Model::create_table() const
{
    QStringList definitions;
    for (const Field &f : fields_)
        definitions << f.sql_definition();
    store_transaction([&] {
        store_exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                       .arg(quoted(table_), definitions.join(QStringLiteral(", "))));
        // The index is named after table and column: the unique name of Song gives "song_name" on
        // "song". A declared index must not take such a name, or IF NOT EXISTS would skip the
        // later one.
        for (const Field &f : fields_)
            if (f.unique)
                store_exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                               .arg(quoted(table_ + QLatin1Char('_') + f.name), quoted(table_), quoted(f.name)));
        create_indexes();
    });
}

void Model::create_indexes() const
{
    // Plain indexes only: a file with them still opens in a program that does not know them.
    // A library that cannot be written goes without: they only spare its readers a sort.
    if (store_read_only())
        return;
    // The column list goes in unquoted because it may hold expressions, such as LOWER("name"). It
    // has to come from the declarations, with its own quotes.
    for (const Index &index : indexes_)
        store_exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                       .arg(quoted(index.name), quoted(table_), index.columns));
}

// Given values are set after the defaults and so replace them. A field with neither stays absent
// and is left out of the insert: a Song without tempo_normal can be created here, but the column's
// NOT NULL refuses it when it is saved.
Record Model::create(const QVariantMap &values) const
{
    Record record(*this);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].has_default()) {
            // The maker is called for each record, so a time default is the time of this call and
            // not of the program's start.
            record.values_[i] = fields_[i].default_value();
            record.present_[i] = true;
        }
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.set(it.key(), it.value());
    return record;
}

std::vector<Record> Model::select(const QString &tail, const QVariantList &binds) const
{
    QStringList columns;
    for (const Field &f : fields_)
        columns << quoted(f.name);
    // The tail is joined on after arg() has run, so a percent sign in it is not taken for a
    // placeholder. It enters the statement as it stands; values belong in binds.
    QSqlQuery query = store_exec(
        QStringLiteral("SELECT %1 FROM %2 ").arg(columns.join(QStringLiteral(", ")), quoted(table_)) + tail, binds);
    std::vector<Record> rows;
    while (query.next()) {
        Record record(*this);
        for (size_t i = 0; i < fields_.size(); ++i) {
            record.values_[i] = store_values::from_stored(fields_[i], query.value(int(i)));
            // Null columns are marked present too, so a later save writes the full row back.
            record.present_[i] = true;
        }
        rows.push_back(std::move(record));
    }
    return rows;
}

Record Model::get_by_id(qint64 id) const
{
    std::vector<Record> rows = select(QStringLiteral("WHERE \"id\" = ? LIMIT 1"), {id});
    // An id that is not found throws, so the caller never gets an empty record in its place.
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

// Both UUID columns are TEXT, but the token's kind sends it through token_vault, which seals it on
// writing and opens it on reading.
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

// version has no default and may not be null, so whoever creates the row must supply it.
const Model &Setting()
{
    static const Model model(
        QStringLiteral("Setting"),
        {
            auto_field(),
            {QStringLiteral("first_run"), FieldKind::Boolean, false, false, constant(true)},
            {QStringLiteral("auto_sync"), FieldKind::Boolean, false, false, constant(false)},
            {QStringLiteral("lang"), FieldKind::Char, false, false, constant(QStringLiteral("EN"))},
            {QStringLiteral("version"), FieldKind::Char},
            {QStringLiteral("footswitch_settings"), FieldKind::Json, false, false,
             json_constant(nlohmann::ordered_json::object())},
            {QStringLiteral("sound_settings"), FieldKind::Json, false, false,
             json_constant(nlohmann::ordered_json::object())},
            {QStringLiteral("preferences"), FieldKind::Json, false, false, json_constant(nlohmann::ordered_json::object())},
        });
    return model;
}

// Both tempos must be given by the caller, while count_to and division may stay null. cdate and
// mdate each read the clock, so on a new song they can differ by some microseconds.
const Model &Song()
{
    static const Model model(
        QStringLiteral("Song"),
        {
            auto_field(),
            {QStringLiteral("name"), FieldKind::Char, false, true},
            {QStringLiteral("is_cover"), FieldKind::Boolean, false, false, constant(false)},
            {QStringLiteral("favorite"), FieldKind::Boolean, false, false, constant(false)},
            {QStringLiteral("tempo_normal"), FieldKind::Integer},
            {QStringLiteral("tempo_concert"), FieldKind::Integer},
            {QStringLiteral("count_to"), FieldKind::SmallInteger, true},
            {QStringLiteral("division"), FieldKind::SmallInteger, true},
            {QStringLiteral("click_order"), FieldKind::Json, false, false, json_constant(nlohmann::ordered_json::array())},
            {QStringLiteral("cdate"), FieldKind::DateTime, false, false, [] { return QVariant(store_values::now_text()); }},
            {QStringLiteral("mdate"), FieldKind::DateTime, false, false, [] { return QVariant(store_values::now_text()); }},
        },
        {
            // The song lists' case-free name order, per favourite flag (the song queries' ORDER BY).
            {QStringLiteral("song_name_order"), QStringLiteral("\"favorite\", LOWER(\"name\")")},
        });
    return model;
}

// The image default is text in a Blob field; to_stored turns it into bytes through blob_from_text.
const Model &Playlist()
{
    static const Model model(
        QStringLiteral("Playlist"),
        {
            auto_field(),
            {QStringLiteral("name"), FieldKind::Char, false, true},
            {QStringLiteral("description"), FieldKind::Char, false, false, constant(QStringLiteral(""))},
            {QStringLiteral("image"), FieldKind::Blob, false, false, constant(QStringLiteral(""))},
            {QStringLiteral("song_order"), FieldKind::Json, false, false, json_constant(nlohmann::ordered_json::array())},
        });
    return model;
}

std::vector<const Model *> all()
{
    return {&User(), &Setting(), &Song(), &Playlist()};
}

}  // namespace models
