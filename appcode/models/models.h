#pragma once
// The store's record layer in one include: the connection, the declared tables, records, stored forms
// and the structure check.

#include "appcode/models/connection.h"
#include "appcode/models/migration.h"
#include "appcode/models/record.h"
#include "appcode/models/schema.h"
#include "appcode/models/stored_values.h"
