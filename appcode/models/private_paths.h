#pragma once
// Folders and files that hold the user's library and credentials are made owner-only with explicit
// modes, whatever the process's umask: a umask of 000 must not leave them open to everyone, and
// one of 077 or stricter must not leave them unusable.

#include <QString>

namespace private_paths {

inline constexpr unsigned folder_mode = 0700;
inline constexpr unsigned file_mode = 0600;

// Makes path and every missing folder above it, each 0700; folders that exist keep their modes.
// False (with errno's text in *problem) when one cannot be made.
bool make_folders(const QString &path, QString *problem = nullptr);
// Creates a new, empty file of mode 0600 and returns its open descriptor (close it), or -1 when
// the file exists already or cannot be made (errno tells).
int create_file(const QString &path);
// Sets a folder or file this program has just made to its mode, past the umask.
bool set_mode(const QString &path, unsigned mode);

}  // namespace private_paths
