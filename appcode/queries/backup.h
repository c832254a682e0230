#pragma once
// Backups of the library: what a backup's rows may hold, the reading of a received backup document,
// and the restore that replaces every song and playlist, all or nothing.

#include "appcode/models/models.h"

#include <QByteArray>
#include <QVariantList>

#include <nlohmann/json.hpp>

// The fields of a backup row as the forms and the engine accept them; throws StoreError naming the
// first problem.
void validate_backup_rows(const Model &model, const QVariantList &data);

// A backup document as received (a file, the web service), read with the store's depth limit;
// throws StoreError when it is no JSON or nested deeper than store_values::max_json_depth.
nlohmann::ordered_json read_backup_document(const QByteArray &text);

// Replaces every song and playlist with a backup's: both lists are checked first and written in one
// transaction, so a refused backup leaves the library exactly as it was. Throws StoreError.
void restore_library_from_backup(QVariantList songs, const QVariantList &playlists);
// The same for the two lists of a backup document; anything but two lists, or lists nested deeper
// than store_values::max_json_depth, is refused before a row is looked at.
void restore_library_from_json(const nlohmann::ordered_json &songs, const nlohmann::ordered_json &playlists);
