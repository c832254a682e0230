#pragma once
// Backups of the library: what a backup's rows may hold, and the restore that replaces every song
// and playlist, all or nothing.

#include "appcode/models/models.h"

#include <QVariantList>

// The fields of a backup row as the forms and the engine accept them; throws StoreError naming the
// first problem.
void validate_backup_rows(const Model &model, const QVariantList &data);

// Replaces every song and playlist with a backup's: both lists are checked first and written in one
// transaction, so a refused backup leaves the library exactly as it was. Throws StoreError.
void restore_library_from_backup(QVariantList songs, const QVariantList &playlists);
