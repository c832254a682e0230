#pragma once
// Bringing a file written by an earlier version up to the declared columns. The schema only grows:
// missing columns are added, nothing is dropped or renamed.

#include "appcode/models/schema.h"

#include <QString>
#include <QStringList>

// Adds the missing columns of the four tables.
void validate_database();
// Adds one declared column; a NOT NULL one rebuilds the table inside one transaction. Throws
// StoreError for a NOT NULL column without a default.
void add_column(const Model &model, const Field &field);
// The table's column names in their order.
QStringList table_columns(const QString &table);
