/*
 * Turns the stored library into one JSON document and puts such a document back. Going out,
 * build() collects settings, songs and playlists through the query classes and writes each
 * playlist image as escaped text. Coming in, load_backup() undoes that escaping on a copy and
 * passes both lists to restore_library_from_json(). The printer and the parser must stay in step:
 * a new escape in one needs its case in the other.
 */
#include "appcode/utils/network/backup_document.h"

#include "appcode/ascii.h"

#include "appcode/queries/backup.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/setting.h"
#include "appcode/queries/song.h"

#include <stdexcept>

namespace backup_document {

namespace {

nlohmann::ordered_json rows(const std::vector<Record> &records, bool with_image)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Record &record : records) {
        nlohmann::ordered_json row = record.as_json();
        // Set after as_json(), so it replaces whatever that put under "image". The printed form is
        // plain ASCII and fits a JSON string whatever the bytes are.
        if (with_image)
            row["image"] = printed_bytes(record.value(QStringLiteral("image")).toByteArray()).toStdString();
        list.push_back(std::move(row));
    }
    return list;
}

}  // namespace

QString printed_bytes(const QByteArray &bytes)
{
    // Bytes with both kinds of quote stay in single quotes and have the apostrophe escaped: a'b"c
    // prints as b'a\'b"c'.
    const bool double_quoted = bytes.contains('\'') && !bytes.contains('"');
    const char quote = double_quoted ? '"' : '\'';
    QString text = QStringLiteral("b") + QLatin1Char(quote);
    for (const char ch : bytes) {
        // Without the cast, a byte such as 0xff would be negative where char is signed; this way
        // it prints as \xff.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '\\' || byte == static_cast<unsigned char>(quote))
            text += QStringLiteral("\\") + QLatin1Char(ch);
        else if (byte == '\t')
            text += QStringLiteral("\\t");
        else if (byte == '\n')
            text += QStringLiteral("\\n");
        else if (byte == '\r')
            text += QStringLiteral("\\r");
        else if (byte < 0x20 || byte >= 0x7f)
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(ch);
    }
    return text + QLatin1Char(quote);
}

std::optional<QByteArray> parse_printed_bytes(const QString &text)
{
    // The shortest form is b'' with three characters. In a two-character text the same quote would
    // pass as both the opening and the closing one.
    if (text.size() < 3 || text[0] != QLatin1Char('b'))
        return std::nullopt;
    const QChar quote = text[1];
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote)
        return std::nullopt;
    QByteArray bytes;
    const qsizetype end = text.size() - 1;
    for (qsizetype i = 2; i < end; ++i) {
        const QChar c = text[i];
        if (c == quote || c.unicode() > 0x7e || c.unicode() < 0x20)
            return std::nullopt;  // the printed form writes these escaped
        if (c != QLatin1Char('\\')) {
            bytes += char(c.unicode());
            continue;
        }
        // A backslash right before the closing quote has nothing to escape: in b'\' the index
        // moves from 2 to 3, which is already the end.
        if (++i >= end)
            return std::nullopt;
        switch (text[i].unicode()) {
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '\\':
            bytes += '\\';
            break;
        case '\'':
            bytes += '\'';
            break;
        case '"':
            bytes += '"';
            break;
        case 'x': {
            // Both digits must come before the closing quote. In b'\x4' the x is at 3 and the end
            // at 5, so 3 + 2 reaches the end and the text is refused.
            if (i + 2 >= end)
                return std::nullopt;
            const int high = ascii::hex_value(text[i + 1]), low = ascii::hex_value(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // \x41 gives 4 * 16 + 1 = 65. The index then rests on the second digit, and the loop's
            // own step moves past it.
            bytes += char(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

nlohmann::ordered_json build()
{
    SettingQueries settings;
    nlohmann::ordered_json footswitch = settings.get_setting(QStringLiteral("footswitch_settings"));
    // A setting that is not an object goes out as {}, so the document has the same shape for every
    // library.
    if (!footswitch.is_object())
        footswitch = nlohmann::ordered_json::object();
    nlohmann::ordered_json inner = nlohmann::ordered_json::object();
    inner["settings"] = {{"lang", settings.get_setting(QStringLiteral("lang"))},
                         {"footswitch_settings", std::move(footswitch)}};
    inner["songs"] = rows(SongQueries().get_all(), false);
    inner["playlists"] = rows(PlaylistQueries().get_all(), true);
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["backup"] = std::move(inner);
    return document;
}

void load_backup(const nlohmann::ordered_json &data)
{
    if (!data.is_object() || !data.contains("songs") || !data.contains("playlists"))
        throw std::runtime_error("backup: no songs and playlists");
    // A copy, since the caller's document is const and the images are rewritten. Rows without a
    // text image, and texts that are not in printed form, pass on unchanged for the restore to
    // judge.
    nlohmann::ordered_json playlists = data["playlists"];
    if (playlists.is_array()) {
        for (auto &row : playlists) {
            if (!row.is_object() || !row.contains("image") || !row["image"].is_string())
                continue;
            if (const auto bytes = parse_printed_bytes(QString::fromStdString(row["image"].get<std::string>())))
                // One character per byte: the store reads such a text back into these bytes.
                row["image"] = QString::fromLatin1(*bytes).toStdString();
        }
    }
    restore_library_from_json(data["songs"], playlists);
}

}  // namespace backup_document
