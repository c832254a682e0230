#pragma once
// One stored row as the store reads and writes it, with the self-repairing save.

#include "appcode/models/schema.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// Values in declaration order, in their read-back forms (bool, qint64, QString, date-time text, QUuid,
// QByteArray; a JSON field holds nlohmann::ordered_json, so a mapping keeps its stored key order); a
// null QVariant is none. Entries that are not fields live beside them and are never written.
class Record
{
public:
    explicit Record(const Model &model);

    const Model &model() const { return *model_; }
    QVariant value(const QString &name) const;
    QVariant operator[](const QString &name) const { return value(name); }
    // A value as JSON: what a JSON field holds, or the conversion of any other value. Null for none.
    nlohmann::ordered_json json(const QString &name) const;
    // Sets a field (stored at the next save) or, for any other name, an entry that is never stored.
    // A JSON field takes nlohmann::ordered_json (order kept) or plain Qt forms.
    void set(const QString &name, const QVariant &value);
    bool has(const QString &name) const;

    bool has_id() const;
    qint64 id() const;

    // Field mapping in plain Qt forms (JSON as QVariantMap and QVariantList), for QML.
    QVariantMap as_dict() const;
    // The fields in declaration order, as JSON (bytes as text, UUIDs as 32 digits).
    nlohmann::ordered_json as_json() const;

    // Stores the record: insert when it has no id or force_insert, else update all fields by id.
    // A missing column on insert is added and the save retried (a failure of the retry throws).
    // Every other failure is written to standard error and gives nullopt; a refused insert leaves
    // the record without an id, even one the data carried.
    std::optional<int> save(bool force_insert = false);
    // Inserts the record as it stands, keeping a given id; throws on any failure (bulk restores).
    void insert();
    // True when the latest save of this object failed.
    bool last_save_failed() const { return last_save_failed_; }
    // The file itself refused the latest save (full disk, read-only, I/O): a failed write, not a
    // refused value. Its reason in the database's words is last_save_problem().
    bool last_save_unwritten() const { return last_save_unwritten_; }
    QString last_save_problem() const { return last_save_problem_; }
    void delete_instance();

private:
    friend class Model;
    int plain_save(bool force_insert);
    // The first field an insert would write that the table lacks, asked of the table itself.
    const Field *first_missing_column() const;

    const Model *model_;
    std::vector<QVariant> values_;
    std::vector<bool> present_;
    QVariantMap extras_;
    bool last_save_failed_ = false;
    bool last_save_unwritten_ = false;
    QString last_save_problem_;
};
