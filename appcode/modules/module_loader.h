#pragma once
// The parts of the program that pull in large libraries (Qt Multimedia, RtMidi, QtKeychain,
// libsodium) are modules of their own beside the program, loaded the first time they are needed, so
// a start that needs none of them maps none of those libraries.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace program_modules {

// Every module exports one function of this name; it returns the module's table, which begins with
// this head.
inline constexpr const char *entry_symbol = "zeltamar_module_table";
struct TableHead
{
    std::uint32_t version;      // raised when the table's meaning changes
    std::uint32_t struct_size;  // of the whole table, so an older module is refused, not misread
};
using TableEntry = const TableHead *(*)();

// Where modules are loaded from: the program's own folder unless set (tests run from a subfolder).
QString folder();
void set_folder(const QString &path);

// The table of module `file_name` in folder(): loaded, by absolute path, at the first call for it
// and kept for the rest of the run. Null when it cannot be had, with the reason in `error` (the same
// reason on every later call); the first failure is also printed. Any thread.
const TableHead *load(const char *file_name, std::uint32_t version, std::size_t struct_size, QString *error = nullptr);

// A module's table type names its file and version: `static constexpr const char *file_name`,
// `static constexpr std::uint32_t current_version`, and `TableHead head` as its first member.
template <typename Table>
const Table *load(QString *error = nullptr)
{
    return reinterpret_cast<const Table *>(load(Table::file_name, Table::current_version, sizeof(Table), error));
}

}  // namespace program_modules
