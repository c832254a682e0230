#pragma once
// The program's private temporary directory and small file helpers.

#include <QString>

// Creates a new owner-only directory "zeltamar_<random>" in the system's temporary folder and
// returns its absolute path. Throws std::runtime_error when it cannot be created.
QString prepare_temp_dir();

// Removes the folder with everything in it; an empty path or a missing folder is no error.
// Throws std::runtime_error when something cannot be removed.
void clean_temp_dir(const QString &folder);
