#include "appcode/utils/file_tools.h"

#include "appcode/models/private_paths.h"

#include "appcode/log/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <zlib.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString temp_dir_prefix = QStringLiteral("zeltamar_");
// Without a dot, so no image file "<name>.<extension>" can ever take its name.
const QString run_lock_name = QStringLiteral("run_lock");

// The locks of this process's folders, by absolute path. Never destroyed: a run that ends without
// its clean-up must leave its lock file behind, naming a process that is gone.
std::map<QString, std::unique_ptr<QLockFile>> &held_locks()
{
    static auto *locks = new std::map<QString, std::unique_ptr<QLockFile>>;
    return *locks;
}

bool owned_by_this_user(const QFileInfo &entry)
{
#ifdef Q_OS_UNIX
    return entry.ownerId() == uint(::geteuid());
#else
    Q_UNUSED(entry);
    return true;  // the temporary location is the user's own there
#endif
}

// Removes everything inside `folder` except the entry named `kept`. A symbolic link is removed
// itself; removeRecursively does not follow links inside either.
bool remove_contents(const QString &folder, const QString &kept)
{
    bool removed_all = true;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == kept)
            continue;
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        removed_all = removed && removed_all;
    }
    return removed_all;
}

}  // namespace

QString prepare_temp_dir()
{
    const QString location = QDir::tempPath();
    remove_ended_temp_dirs(location);
    QTemporaryDir dir(location + QLatin1Char('/') + temp_dir_prefix + QStringLiteral("XXXXXXXX"));  // created 0700
    if (!dir.isValid())
        throw std::runtime_error("cannot create the temporary directory: " + dir.errorString().toStdString());
    const QString path = QFileInfo(dir.path()).absoluteFilePath();
    private_paths::set_mode(path, private_paths::folder_mode);  // the umask may have taken bits away
    auto lock = std::make_unique<QLockFile>(path + QLatin1Char('/') + run_lock_name);
    if (!lock->tryLock(0))
        throw std::runtime_error("cannot lock the temporary directory: " + path.toStdString());
    private_paths::set_mode(lock->fileName(), private_paths::file_mode);
    dir.setAutoRemove(false);  // removed by the exit clean-up, or by a later run once this one has ended
    held_locks()[path] = std::move(lock);
    return path;
}

QStringList remove_ended_temp_dirs(const QString &location)
{
    QStringList removed;
    // The name is checked before anything else is read: the shared temporary folder can hold
    // hundreds of entries, and sorting them or reading each one's details made start-up wait.
    // Not a name filter either, which would load the regular expression engine at start.
    QDirIterator it(location, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!it.fileName().startsWith(temp_dir_prefix, Qt::CaseInsensitive))
            continue;
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink() || !entry.isDir() || !owned_by_this_user(entry))
            continue;
        const QString folder = entry.absoluteFilePath();
        if (held_locks().count(folder))
            continue;
        const QFileInfo marker(folder + QLatin1Char('/') + run_lock_name);
        if (marker.isSymLink() || !marker.isFile())
            continue;  // nothing tells whether its run has ended
        auto lock = std::make_unique<QLockFile>(marker.filePath());
        lock->setStaleLockTime(0);  // age proves nothing: a run can be long; only a lock whose owner is gone is stale
        if (!lock->tryLock(0))
            continue;  // a live run holds it
        if (!remove_contents(folder, run_lock_name)) {
            held_locks()[folder] = std::move(lock);  // held to our end, so the next run tries again
            continue;
        }
        lock->unlock();
        if (QDir().rmdir(folder))
            removed << folder;
    }
    removed.sort(Qt::CaseInsensitive);  // in name order, whatever order the folder listed them in
    return removed;
}

void clean_temp_dir(const QString &folder)
{
    debug_print("cleaning cache");
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink()) {
        // Only the link goes: what it points to is not this run's to delete.
        if (!QFile::remove(folder))
            throw std::runtime_error("cannot remove the temporary directory link: " + folder.toStdString());
    } else {
        auto &locks = held_locks();
        const auto held = locks.find(info.absoluteFilePath());
        const bool ours = held != locks.end();
        // The lock goes last, so no other run takes the folder for an ended one while it empties.
        if (!remove_contents(folder, ours ? run_lock_name : QString()))
            throw std::runtime_error("cannot remove the temporary directory: " + folder.toStdString());
        if (ours)
            locks.erase(held);  // unlocking removes the lock file
        if (!QDir().rmdir(folder) || QFileInfo::exists(folder))
            throw std::runtime_error("cannot remove the temporary directory: " + folder.toStdString());
    }
    debug_print(QStringLiteral("Temporary directory and all its contents removed: ") + folder);
}

namespace {

// Base64 as the lenient standard decoder reads it: ASCII outside the alphabet (line breaks, blanks)
// is skipped, anything outside ASCII and a last group that is not whole are errors.
QByteArray decode_base64_lenient(const QString &text)
{
    QByteArray kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x7f)
            throw std::invalid_argument("Base64 text holds a character outside ASCII");
        const bool in_alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
                                 || u == '/' || u == '=';
        if (in_alphabet)
            kept.append(char(u));
    }
    if (kept.size() % 4 != 0)
        throw std::invalid_argument("Base64 text does not end in a complete group");
    auto decoded = QByteArray::fromBase64Encoding(kept, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::invalid_argument("Base64 text is malformed");
    return *decoded;
}

QString plain_file_name_part(QString part)
{
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return part;
}

}  // namespace

QString base64_image_to_temp_file(const QString &name, const QString &base64_image, const QString &extension,
                                  const QString &temp_dir)
{
    // Without a folder the path would start at the file-system root.
    if (temp_dir.isEmpty())
        throw std::invalid_argument("no temporary directory");
    // The file system ends a name at a NUL: the file written would not be the path returned.
    if (name.contains(QChar(0)) || extension.contains(QChar(0)))
        throw std::invalid_argument("a NUL in the image file's name");
    const QString path = temp_dir + QLatin1Char('/') + plain_file_name_part(name) + QLatin1Char('.')
                         + plain_file_name_part(extension);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return path;
    const QByteArray bytes = decode_base64_lenient(base64_image);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // past the umask
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const std::string error = file.errorString().toStdString();
        file.close();
        file.remove();
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error);
    }
    file.close();
    return path;
}

std::optional<QByteArray> get_file_by_path(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

std::optional<QString> file_to_base64(const QString &path)
{
    const std::optional<QByteArray> content = get_file_by_path(path);
    if (!content)
        return std::nullopt;
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(content->toBase64());
}

QByteArray compress_base64(const QString &b64_string)
{
    if (b64_string.isEmpty())
        return {};
    const QByteArray input = b64_string.toUtf8();
    uLongf size = compressBound(uLong(input.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(input.constData()), uLong(input.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw std::runtime_error("compression failed: " + std::string(zError(rc)));
    out.resize(qsizetype(size));
    return out;
}

QString decompress_base64(const QByteArray &b64_string)
{
    if (b64_string.isEmpty())
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("cannot start decompression");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(b64_string.constData()));
    stream.avail_in = uInt(b64_string.size());
    QByteArray out;
    int rc = Z_OK;
    while (rc == Z_OK && out.size() <= max_decompressed_size) {
        const qsizetype done = out.size();
        // Grows until it fits, but never past one byte over the limit: that byte shows the excess.
        const qsizetype room = std::min<qsizetype>(std::max<qsizetype>(16384, b64_string.size() * 4),
                                                   max_decompressed_size + 1 - done);
        out.resize(done + room);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + done);
        stream.avail_out = uInt(room);
        rc = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
        if (rc == Z_BUF_ERROR && stream.avail_in > 0)
            rc = Z_OK;  // only room was lacking
    }
    const std::string message = stream.msg ? stream.msg : zError(rc);
    inflateEnd(&stream);
    if (out.size() > max_decompressed_size)
        throw std::runtime_error("compressed stream inflates to more than " + std::to_string(max_decompressed_size)
                                 + " bytes");
    if (rc != Z_STREAM_END)
        throw std::runtime_error("not a valid compressed stream: " + message);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        throw std::runtime_error("decompressed bytes are not UTF-8");
    return text;
}
