// libFuzzer target for the Base64 and zlib helpers that carry images to and from the web service:
// any received text or stream is decoded or refused, never a crash, and what is decoded comes back
// unchanged through the other direction.

#include "appcode/utils/file_tools.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// Compressing and inflating must give the text back.
void round_trip(const QString &text)
{
    if (decompress_base64(compress_base64(text)) != text)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString folder = [] {
        const QString path = QStringLiteral("/dev/shm/base64_zlib_fuzz.%1").arg(::getpid());
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }();
    static const bool removed_at_exit = std::atexit([] { QDir(folder).removeRecursively(); }) == 0;
    (void)removed_at_exit;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    // A received compressed stream.
    try {
        round_trip(decompress_base64(bytes));
    } catch (const std::runtime_error &) {
    }

    // Text to compress, as the store hands it over.
    round_trip(QString::fromUtf8(bytes));

    // A received Base64 image: written whole or refused with nothing left behind.
    const QString text = QString::fromLatin1(bytes);
    const QString path = folder + QStringLiteral("/image.png");
    try {
        if (base64_image_to_temp_file(QStringLiteral("image"), text, QStringLiteral("png"), folder) != path)
            __builtin_trap();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() * 4 > qint64(size) * 3)
            __builtin_trap();  // more bytes than the text can encode
        file.close();
        QFile::remove(path);
    } catch (const std::invalid_argument &) {
        if (QFile::exists(path))
            __builtin_trap();
    }
    return 0;
}
