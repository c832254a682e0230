#include "kivy_translate/mo_catalogue.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <cstdint>

namespace {

constexpr std::uint32_t MO_MAGIC = 0x950412deU;
constexpr qsizetype HEADER_SIZE = 7 * 4;

class Reader
{
public:
    explicit Reader(const QByteArray &data) : data_(data)
    {
        if (data_.size() < HEADER_SIZE)
            throw MoError("catalogue too short for its header");
        const std::uint32_t first = word_le(0);
        if (first == MO_MAGIC)
            big_endian_ = false;
        else if (swap(first) == MO_MAGIC)
            big_endian_ = true;
        else
            throw MoError("not a gettext catalogue (wrong magic number)");
    }

    std::uint32_t word(qint64 offset) const
    {
        const std::uint32_t v = word_le(offset);
        return big_endian_ ? swap(v) : v;
    }

    // A string of the catalogue, described by the (length, offset) pair stored at `entry`.
    QByteArray string_at(qint64 entry) const { return data_.mid(word(entry + 4), checked_length(entry)); }

    // The length of the string described at `entry`, once it is known to lie inside the file.
    qint64 checked_length(qint64 entry) const
    {
        const qint64 length = word(entry);
        const qint64 offset = word(entry + 4);
        if (offset + length > data_.size())
            throw MoError("catalogue string lies beyond the end of the file");
        return length;
    }

    qint64 size() const { return data_.size(); }

private:
    static std::uint32_t swap(std::uint32_t v)
    {
        return (v >> 24) | ((v >> 8) & 0xff00U) | ((v << 8) & 0xff0000U) | (v << 24);
    }
    std::uint32_t word_le(qint64 offset) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data_.constData()) + offset;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    }

    const QByteArray &data_;
    bool big_endian_ = false;
};

QString charset_of_header(const QByteArray &header)
{
    for (const QByteArray &line : header.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.toLower().startsWith("content-type:"))
            continue;
        const qsizetype at = trimmed.toLower().indexOf("charset=");
        if (at < 0)
            continue;
        QByteArray name = trimmed.mid(at + 8);
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        return QString::fromLatin1(name.trimmed()).toLower();
    }
    return QStringLiteral("utf-8");
}

QString decode(const QByteArray &bytes, const QString &charset)
{
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw MoError("catalogue text is not valid UTF-8");
        return text;
    }
    if (charset == QLatin1String("ascii") || charset == QLatin1String("us-ascii")) {
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) > 0x7f)
                throw MoError("catalogue text is not valid ASCII");
        }
        return QString::fromLatin1(bytes);
    }
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1") || charset == QLatin1String("latin-1"))
        return QString::fromLatin1(bytes);
    throw MoError("catalogue declares an unsupported character set: " + charset.toStdString());
}

}  // namespace

MoCatalogue MoCatalogue::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MoError("cannot open catalogue " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw MoError("cannot read catalogue " + path.toStdString() + ": " + file.errorString().toStdString());
    return parse(data);
}

MoCatalogue MoCatalogue::parse(const QByteArray &data)
{
    const Reader in(data);
    const std::uint32_t revision = in.word(4);
    if ((revision >> 16) > 1)
        throw MoError("catalogue has an unknown major revision");
    const qint64 count = in.word(8);
    const qint64 originals = in.word(12);
    const qint64 translations = in.word(16);
    // Every table entry is two words; both tables must lie wholly inside the file.
    if (originals + count * 8 > in.size() || translations + count * 8 > in.size())
        throw MoError("catalogue tables do not fit in the file");

    // Strings of a catalogue never share bytes, so together they fit in the file. Without this
    // check every entry could name the whole file, and reading it would copy it once per entry.
    qint64 total = 0;
    for (qint64 i = 0; i < count; ++i) {
        total += in.checked_length(originals + i * 8) + in.checked_length(translations + i * 8);
        if (total > in.size())
            throw MoError("catalogue strings overlap: they hold more text than the file");
    }

    struct Raw
    {
        QByteArray original, translation;
    };
    QList<Raw> raw;
    raw.reserve(count);
    MoCatalogue catalogue;
    for (qint64 i = 0; i < count; ++i) {
        Raw entry{in.string_at(originals + i * 8), in.string_at(translations + i * 8)};
        if (entry.original.isEmpty())
            catalogue.charset_ = charset_of_header(entry.translation);
        raw.append(std::move(entry));
    }

    for (const Raw &entry : raw) {
        if (entry.original.isEmpty())
            continue;  // the header describes the catalogue; it translates nothing
        if (entry.original.contains('\x04'))
            continue;  // a message with a context: plain lookups never ask for it
        QByteArray original = entry.original;
        QByteArray translation = entry.translation;
        const qsizetype plural = original.indexOf('\0');
        if (plural >= 0) {
            // A plural entry answers for its singular with its first form.
            original.truncate(plural);
            if (original.isEmpty())
                continue;  // no singular: it would answer for the empty key, which names the header
            const qsizetype first_form_end = translation.indexOf('\0');
            if (first_form_end >= 0)
                translation.truncate(first_form_end);
        }
        catalogue.messages_.insert(decode(original, catalogue.charset_), decode(translation, catalogue.charset_));
    }
    return catalogue;
}
