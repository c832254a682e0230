// libFuzzer target for the restore of a received backup: any bytes are restored or refused, never
// a crash, and a refused document leaves the library exactly as it was.

#include "appcode/models/models.h"
#include "appcode/models/token_vault.h"
#include "appcode/queries/queries.h"
#include "appcode/utils/network/backup_document.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Takes the "backup" part of a freshly built document, the same part load_backup is given.
// Comparing two ordered_json objects also compares the order of their keys, so build() must list
// an unchanged library in the same order each time.
nlohmann::ordered_json library()
{
    return backup_document::build()["backup"];
}

struct Store
{
    Store()
    {
        token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
        // tmpfs keeps a million restores off the disk.
        const QString folder = QStringLiteral("/dev/shm/backup_restore_fuzz.%1").arg(QCoreApplication::applicationPid());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // std::atexit takes a plain function, so the lambda cannot capture the folder and builds
        // the path again; keep both spellings alike.
        std::atexit([] {
            QDir(QStringLiteral("/dev/shm/backup_restore_fuzz.%1").arg(QCoreApplication::applicationPid()))
                .removeRecursively();
        });
        initialize_connection_to_db(folder);
        SettingQueries settings;
        settings.init_if_empty();
        SongQueries songs;
        const Record a = songs.create_song({{"name", "One"},
                                            {"tempo_normal", 120},
                                            {"tempo_concert", 126},
                                            {"count_to", 4},
                                            {"division", 4},
                                            {"click_order", QVariantList{3, 1, 1, 1}}});
        const Record b = songs.create_song({{"name", "Two"},
                                            {"tempo_normal", 90},
                                            {"tempo_concert", 90},
                                            {"count_to", 3},
                                            {"division", 8},
                                            {"click_order", QVariantList{3, 1, 1}}});
        // The songs stand in reverse order of creation, so a refused restore that reorders the
        // playlist shows in the comparison.
        PlaylistQueries().create_playlist({{"name", "Set"}, {"song_order", QVariantList{b.id(), a.id()}}});
        snapshot = library();
    }
    nlohmann::ordered_json snapshot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "backup_restore_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Made on the first call only, after app, and kept for later inputs. The library therefore
    // carries over: what an input meets depends on the documents accepted before it.
    static Store store;

    bool restored = false;
    try {
        const nlohmann::ordered_json document = read_backup_document(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
        // Both forms are taken: {"backup": {...}} yields its inner object, while a bare object or
        // an array such as [] is passed on whole. The contains test must come first, as [] on a
        // const object needs an existing key.
        const nlohmann::ordered_json &inner = document.is_object() && document.contains("backup") ? document["backup"]
                                                                                                  : document;
        backup_document::load_backup(inner);
        restored = true;
    } catch (const std::exception &) {
    }
    // Reached with false when reading or loading threw. library() runs outside the try, so an
    // exception from it ends the run as a crash.
    if (restored)
        store.snapshot = library();  // accepted: the new library is the reference from now on
    else if (library() != store.snapshot)
        __builtin_trap();  // a refused document changed the library
    return 0;
}
