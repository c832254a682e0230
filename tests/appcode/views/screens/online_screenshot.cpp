// Screenshots of the login popup, the backups screen (a dozen backups, scrolled) and the partners
// screen, at the two window sizes and in English and German. Run by hand from the build folder:
// online_screenshot <folder>.

#include "appcode/forms/popups/account.h"
#include "appcode/views/screens/online.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "online_scene.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngineExtensionPlugin>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Paints a 240 by 240 square with a centred word and returns it as base64 text of a PNG, which
// goes into a partner's "img" entry next to "ext" set to "png".
QString tile_image(QColor colour, const QString &text)
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Painting has to be finished before the image is encoded; the painter would otherwise still
    // be active on it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The palette is set by the start-up, which this program skips.
struct ShotApp : MainApp
{
    using MainApp::MainApp;
    void colours() { _init_colors(); }
};

// The wait lets the event loop finish fades and layout; a grab straight after opening could catch
// a half-drawn scene.
void save(OnlineScene &scene, const QString &path)
{
    QTest::qWait(300);
    scene.window()->grabWindow().save(path);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication gui(argc, argv);
    // Without an argument the pictures go to the current folder.
    const QString out = gui.arguments().value(1, QStringLiteral("."));
    // Creates missing parent folders too, since saving an image would fail without them.
    QDir().mkpath(out);
    ShotApp app(false);
    app.colours();
    // Declared outside the loops so that the folder exists for each partners scene; it is removed
    // with its contents when main returns.
    QTemporaryDir temp;
    // Set before a partners scene is built, so the screen has entries to show without a download.
    // Each entry names both languages that the loop goes through.
    app.partners_cached = QVariantList{QVariantMap{{"name", "Drum School"},
                                                   {"langs", QVariantList{"EN", "DE"}},
                                                   {"img", tile_image(QColor("#2a6f97"), "Drums")},
                                                   {"ext", "png"},
                                                   {"link", "https://drums.example"}},
                                       QVariantMap{{"name", "Stage Light"},
                                                   {"langs", QVariantList{"EN", "DE"}},
                                                   {"img", tile_image(QColor("#9c6644"), "Light")},
                                                   {"ext", "png"},
                                                   {"link", "https://light.example"}},
                                       QVariantMap{{"name", "Strings"},
                                                   {"langs", QVariantList{"EN", "DE"}},
                                                   {"img", tile_image(QColor("#3a5a40"), "Strings")},
                                                   {"ext", "png"},
                                                   {"link", "https://strings.example"}}};
    // Two languages, two sizes and three scenes give twelve pictures, such as
    // "login_EN_800x360.png". The language is switched before the scenes are built, so their texts
    // are created in it.
    for (const QString &lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        app._init_translations(lang);
        for (const QSize size : {QSize(800, 360), QSize(480, 320)}) {
            const QString suffix = QStringLiteral("%1_%2x%3.png").arg(lang).arg(size.width()).arg(size.height());
            {
                // The braces end each scene before the next one starts, so only one window is open
                // at a time.
                OnlineScene scene("PopupLoginForm { objectName: \"form\" }", size);
                auto *form = scene.item<PopupLoginForm>("form");
                form->set_title(Trans::_("Online account"));
                form->open();
                scene.item("form_input__online_account_login__username")->setProperty("text", QStringLiteral("anna"));
                scene.item("form_input__online_account_login__password")->setProperty("text", QStringLiteral("secret"));
                save(scene, out + QStringLiteral("/login_") + suffix);
            }
            {
                OnlineScene scene("ScreenBackups { objectName: \"screen\"; anchors.fill: parent }", size);
                auto *screen = scene.item<ScreenBackups>("screen");
                QVariantList rows;
                // A row is a pair of label and id. The day is padded to two digits: 3 gives
                // "2026-12-03 18:30 backup" with "id-3".
                for (int i = 1; i <= 12; ++i)
                    rows << QVariant(QVariantList{QStringLiteral("2026-12-%1 18:30 backup").arg(i, 2, 10, QLatin1Char('0')),
                                                  QStringLiteral("id-%1").arg(i)});
                screen->set_backups_list(rows);
                // The list needs a moment to lay out the new rows; contentHeight, read below,
                // depends on them.
                QTest::qWait(100);
                screen->_set_selected_row(QStringLiteral("id-11"));
                auto *flick = scene.item("backups_scroll");
                // Rows count from zero here, so index 10 is the eleventh row, the one with
                // "id-11".
                flick->setProperty("selected_row", 10);  // the row the list keeps highlighted
                // The largest scroll offset is the content height less the visible height: 600 of
                // content in a view of 250 would give 350.
                flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
                save(scene, out + QStringLiteral("/backups_") + suffix);
            }
            {
                OnlineScene scene("ScreenPartners { objectName: \"screen\"; anchors.fill: parent; lang: \"" + lang.toLatin1()
                                      + "\"; temp_dir: \"" + temp.path().toUtf8() + "\" }",
                                  size);
                // The screen is built directly in the scene, with no screen switch to enter it, so
                // it is initialised by hand.
                scene.item<ScreenPartners>("screen")->init();
                save(scene, out + QStringLiteral("/partners_") + suffix);
            }
        }
    }
    return 0;
}
