// Pictures of the song list, the song form, the playlist form with its order list, the song selector
// and the errors of a song that eight playlists hold, at a given window size and language; built and
// run by hand:
//   library_screenshot <width> <height> <EN|PL|DE> <folder>

#include "tests/appcode/forms/popups/library_testing.h"

#include "appcode/forms/popups/playlists.h"
#include "appcode/forms/popups/songs.h"
#include "appcode/views/screens/list_screens.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngineExtensionPlugin>

// The QML module is linked in statically. Without this reference its registration could be left
// out, and the screens' QML types would not be found.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
// Keeps the event loop running while it waits, so fades, layout and painting can move on before a
// grab. A plain sleep would freeze them.
void settle(int ms = 400)
{
    QTest::qWait(ms);
}
}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QSize size(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt());
    const QString lang = QString::fromLatin1(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    // Common start of the file names: 800, 360, PL and "out" give "out/800x360_pl_". Saving an
    // image does not create folders, so the folder has to exist beforehand.
    const QString stem = folder + QStringLiteral("/%1x%2_%3_").arg(size.width()).arg(size.height()).arg(lang.toLower());

    LibraryWindow library(size);
    if (!library.window())
        return 1;
    library.app()->_init_translations(lang);
    QList<qint64> ids;
    const char *const names[] = {
        "Wind of Change", "Ballada o <Janku> & [b]sp[/b]", "Autumn Leaves",     "Bohemian Rhapsody", "Comfortably Numb",
        "Dancing Queen",  "Englishman in New York",        "Fly Me to the Moon"};
    // Tempos run 76, 89, 102 and so on up to 167. The last argument of add_song is true only where
    // the tempo divides by three: 102 and 141, the third and sixth songs.
    int tempo = 76;
    for (const char *name : names) {
        ids << library.add_song(QString::fromUtf8(name), tempo, tempo % 3 == 0);
        tempo += 13;
    }
    // The first song goes into this playlist and into the seven below, which makes the eight that
    // block its deletion later on.
    library.add_playlist(QStringLiteral("Sobota – wesele"), {ids[0], ids[3], ids[2], ids[5]});
    for (int i = 1; i <= 7; ++i)
        library.add_playlist(QStringLiteral("Tour stop %1").arg(i), {ids[0]});

    auto *songs = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    if (!songs)
        return 1;
    settle();
    library.window()->grabWindow().save(stem + QStringLiteral("song_list.png"));

    songs->open_edit_song_screen(ids[0]);
    settle();
    library.window()->grabWindow().save(stem + QStringLiteral("song_form.png"));
    library.only<PopupSongForm>()->delete_me(true);  // refused: eight playlists hold the song
    settle();
    library.window()->grabWindow().save(stem + QStringLiteral("song_in_use.png"));
    library.only<PopupSongForm>()->dismiss();
    settle();
    songs->back();
    settle();

    auto *playlists = library.open_screen<ListScreenPlaylists>(QStringLiteral("screen_playlist_list"));
    if (!playlists)
        return 1;
    // Looked up by name because add_playlist's result is not kept. The name must match the one
    // used above to the letter.
    playlists->open_edit_playlist_screen(PlaylistQueries().get_playlist_by_name(QStringLiteral("Sobota – wesele"))->id());
    settle();
    auto *form = library.only<PopupPlaylistForm>();
    form->set_edit_mode(true);
    form->swap_songs_order(1);
    settle();
    library.window()->grabWindow().save(stem + QStringLiteral("playlist_form.png"));
    form->open_add_song_popup();
    settle();
    library.window()->grabWindow().save(stem + QStringLiteral("song_selector.png"));
    return 0;
}
