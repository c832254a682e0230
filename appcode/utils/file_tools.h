#pragma once
// The program's private temporary directory and small file helpers.

#include <QString>
#include <QStringList>

// Creates a new owner-only directory "zeltamar_<random>" in the system's temporary folder and
// returns its absolute path. A lock file inside it stays held until clean_temp_dir or the end of
// the process, so a later run can tell the folder of a live run from one a killed run left; the
// folders of ended runs are removed first (remove_ended_temp_dirs). Throws std::runtime_error
// when the new directory cannot be created.
QString prepare_temp_dir();

// Removes the folders "zeltamar_*" directly in `location` that belong to this user and whose run
// has ended: their lock is held by no live process. Folders of live runs, folders without a lock,
// symbolic links and other users' folders stay. Returns the paths removed; a folder that cannot
// be removed is skipped.
QStringList remove_ended_temp_dirs(const QString &location);

// Removes the folder with everything in it; an empty path or a missing folder is no error. A
// symbolic link is removed itself, never what it points to. Throws std::runtime_error when
// something cannot be removed.
void clean_temp_dir(const QString &folder);

#include <QByteArray>
#include <optional>

// Writes the decoded image to "<temp_dir>/<name>.<extension>" and returns that path. Separators in
// the name or extension become "_", so the file always lies directly inside temp_dir. An existing
// file is returned untouched, without decoding. Bad Base64 throws std::invalid_argument, a failed
// write std::runtime_error; nothing is created then.
QString base64_image_to_temp_file(const QString &name, const QString &base64_image, const QString &extension,
                                  const QString &temp_dir);

// The file's whole content; nullopt for an empty path. A missing file throws std::runtime_error.
std::optional<QByteArray> get_file_by_path(const QString &path);

// "data:<mime type>;base64,<content>", the type taken from the file name's extension; nullopt for
// an empty path.
std::optional<QString> file_to_base64(const QString &path);

// zlib stream (default level) of the text's UTF-8 bytes; empty for an empty text.
QByteArray compress_base64(const QString &b64_string);
// The most decompress_base64 inflates: far above any stored or received image text, far below
// what a small crafted stream could make it allocate.
inline constexpr qsizetype max_decompressed_size = 16 * 1024 * 1024;

// The text back from a zlib stream; empty for empty input. A broken stream, one that inflates to
// more than max_decompressed_size bytes, or bytes that are not UTF-8 throw std::runtime_error.
QString decompress_base64(const QByteArray &b64_string);
