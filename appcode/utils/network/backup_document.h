#pragma once
// The backup document the web service keeps: built from the store for an upload, and restored
// from a received one. Images travel in their printed bytes form (b'...'), which a restore reads
// back into the same bytes, so an image does not grow with every backup and restore.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace backup_document {

// b'...' (or b"..." when the bytes hold an apostrophe and no double quote), with the escapes of
// the stored form.
QString printed_bytes(const QByteArray &bytes);
// The bytes a printed form stands for; nullopt for any text that is not exactly such a form.
std::optional<QByteArray> parse_printed_bytes(const QString &text);

// {"backup": {"settings": {...}, "songs": [...], "playlists": [...]}} from the stored library and
// the stored settings row (not the copy in memory).
nlohmann::ordered_json build();
// Replaces the library with the songs and playlists of a document's inner object, all or nothing;
// "settings" is not read. Throws (StoreError or std::runtime_error) on anything it refuses.
void load_backup(const nlohmann::ordered_json &data);

}  // namespace backup_document
