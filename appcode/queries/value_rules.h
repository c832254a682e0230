#pragma once
// What a song or a playlist may hold, one rule for every way a value comes in: the edit forms (whose
// inputs and choices are made from the same constants), the store's create and update calls and a
// restored backup. A library the program accepted can therefore always be restored.

#include "appcode/models/models.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace value_rules {

// A whole number of any integer type, or a double without a fraction.
bool whole_number(const QVariant &value, qint64 &out);
// What is wrong with a value of one field of model in a few words ("is out of range"); empty when
// the value is accepted.
QString problem(const Model &model, const Field &field, const QVariant &value);
// Throws StoreError naming the first field of data whose value is refused; fields data does not
// hold are not looked at, and names that are no field are left to the store.
void check(const Model &model, const QVariantMap &data);
// Whether a value given for a field equals the one read from the row (JSON compared as JSON).
bool same_value(const QVariant &stored, const QVariant &given);

}  // namespace value_rules
