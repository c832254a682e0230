#pragma once
// The settings store and the shared base of the song and playlist queries. Query objects hold no
// state: every call goes to the database, so any number of them may exist at once.

#include "appcode/models/models.h"
#include "appcode/utils/get_device_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

class SettingQueries
{
public:
    using LanguageSource = std::function<QString()>;
    explicit SettingQueries(LanguageSource language = get_device_language);

    static const Model &model() { return models::Setting(); }
    // The keys of the settings dictionary, in their order.
    static const QStringList &fields();
    static QVariantMap default_audio_settings();

    // Creates missing tables, the settings row and the account row.
    void init_if_empty();
    // Repairs row 1, damaged mappings, the sound set and the songs' divisions.
    void fix_if_needed();
    void _create_default_settings();
    // The six settings of row 1; throws DoesNotExist when the row is missing.
    QVariantMap load_settings();
    // One field of row 1 ("preferences" included); throws StoreError for a name that is no field.
    QVariant get_setting(const QString &name);
    // Writes the given fields of row 1; names that are no field are left out. False when the save failed.
    bool update_settings(const QVariantMap &new_dict);

private:
    LanguageSource language_;
};

class DBElementsBase
{
public:
    explicit DBElementsBase(const Model &model) : model_(&model) {}
    const Model &model() const { return *model_; }

    Record get_by_id(qint64 idx) const;  // throws DoesNotExist
    // Plain rows in the order of the ids' first occurrence; unknown ids are left out.
    std::vector<Record> get_by_list_of_id(const QList<qint64> &idx_list) const;
    void clear_table() const;
    // Plain rows in ascending id order.
    std::vector<Record> get_all() const;
    qint64 count() const;
    void remove(qint64 id) const;

protected:
    // The rows whose id is in idx_list, read with one statement, ordered by first occurrence.
    std::vector<Record> rows_by_list_of_id(const QList<qint64> &idx_list) const;
    // Validates a backup's rows, then inserts them all in one transaction; throws and writes nothing
    // when any row is refused.
    void insert_backup_rows(const QVariantList &data) const;

private:
    const Model *model_;
};

// The fields of a backup row as the forms and the engine accept them; throws StoreError naming the
// first problem.
void validate_backup_rows(const Model &model, const QVariantList &data);
