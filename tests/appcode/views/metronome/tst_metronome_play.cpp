// The tab's play button on the real native engine, through a JACK server on the dummy back-end:
// the dots light one after another, in the bar's order, each in its own accent. Without any audio
// output, a press says so on screen and the button stays at play.

#include "appcode/utils/clickers/base.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/misc.h"
#include "appcode/views/metronome/metronome.h"
#include "appcode/widgets/flashing_dots.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "support/jack_server.h"
#include "support/main_window.h"
#include "support/playing_tab.h"
#include "tests/appcode/queries/store_testing.h"
#include "tests/appcode/utils/clickers/clicker_test_support.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
struct Lit
{
    int beat;
    QList<int> lit_dots;  // positions from 1 of the dots lit right after the beat
    int strength;         // of the dot of that beat
    QColor color;
};
}  // namespace

class TestMetronomePlay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void play_lights_the_dots_in_order_with_their_accents();
    void play_without_audio_output_says_so_data();
    void play_without_audio_output_says_so();

private:
    QTemporaryDir dir;
    JackServer jack;
    QString build_top;
};

void TestMetronomePlay::initTestCase()
{
    QVERIFY(dir.isValid());
    build_top = QDir::currentPath();  // the engine library sits at the build tree's top
    // ALSA offers no device, so PortAudio's default output is the JACK server started here.
    QVERIFY(JackServer::hide_alsa(dir.path()));
    QVERIFY(playing_tab::write_sounds(dir.path(), build_top, 0.1f));
    store_testing::start_store(dir.path());
}

void TestMetronomePlay::cleanupTestCase()
{
    jack.stop();
    QDir::setCurrent(build_top);
}

void TestMetronomePlay::play_lights_the_dots_in_order_with_their_accents()
{
    const QByteArray server = JackServer::name_for("zeltamar_metronome");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    TestApp app;
    app._init_translations(QStringLiteral("EN"));
    QDir::setCurrent(dir.path());  // the click sounds are read relative to the working folder
    std::shared_ptr<ZeltoClicker> engine = ZeltoClicker::create(ClickEngineKind::PortAudio,
                                                                playing_tab::sound_setup(build_top));
    QVERIFY(engine->has_backend());
    app.clicker_host().use_engine(engine);

    QQmlApplicationEngine qml;
    QQuickWindow *window = load_main_window(qml);
    QVERIFY(window);
    auto *tab = window->findChild<MetronomeTabbedPanelItem *>("tab_metronome");
    auto *row = window->findChild<QQuickItem *>("layout_metronome_flashing_points");
    auto *play = window->findChild<QQuickItem *>("button_metronome_play_pause");
    QVERIFY(tab && row && play);
    const QList<int> pattern{3, 1, 2, 0};  // the silent beat is reported and lit all the same
    QVERIFY(tab->state()->set_clicks_params(pattern));
    tab->state()->set_current_tempo(240);
    QTRY_COMPARE(tab->flashing_points(), pattern);

    std::vector<Lit> seen;
    connect(tab->state(), &PlayingState::current_beat_changed, this, [&] {
        const int beat = tab->state()->current_beat();
        if (beat == 0)
            return;
        Lit lit{beat, {}, -1, {}};
        int n = 0;
        for (QQuickItem *child : row->childItems())
            if (auto *dot = qobject_cast<FlashingPointLabelBase *>(child)) {
                ++n;
                if (dot->lighted_up()) {
                    lit.lit_dots << n;
                    lit.strength = dot->strength();
                    lit.color = dot->color();
                }
            }
        seen.push_back(lit);
    });

    const QPoint play_at = playing_tab::centre_of(play);
    QTest::mousePress(window, Qt::LeftButton, {}, play_at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, play_at);
    QVERIFY(tab->play());
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 9, 30000);
    QTest::mouseClick(window, Qt::LeftButton, {}, play_at);
    QVERIFY(!tab->play());
    engine->destroy();
    QDir::setCurrent(build_top);

    for (size_t i = 0; i < 9; ++i) {
        const int beat = int(i % 4) + 1;
        QCOMPARE(seen[i].beat, beat);
        QCOMPARE(seen[i].lit_dots, QList<int>{beat});
        QCOMPARE(seen[i].strength, pattern[beat - 1]);
        QCOMPARE(seen[i].color, get_flashing_dot_color(pattern[beat - 1], true, app.color_pallet()));
    }
    QCOMPARE(tab->state()->current_beat(), 0);  // stopped: every dot dark
    QCOMPARE(engine->beats_dropped(), size_t(0));
}

void TestMetronomePlay::play_without_audio_output_says_so_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::newRow("native engine") << false;
    QTest::newRow("fallback engine") << true;
}

void TestMetronomePlay::play_without_audio_output_says_so()
{
    QFETCH(bool, legacy);
    // No ALSA device and no JACK server of that name: PortAudio opens no output at all. No sound
    // server either, so Qt Multimedia lists no output.
    qputenv("JACK_DEFAULT_SERVER", "zeltamar_no_such_server");
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + dir.filePath("no_such_socket")));
    TestApp app;
    app._init_translations(QStringLiteral("PL"));
    QDir::setCurrent(dir.path());
    const ClickEngineSetup setup = playing_tab::sound_setup(build_top);
    std::shared_ptr<ClickEngine> engine;
    if (legacy) {
        engine = LegacyClicker::create(setup);
    } else {
        std::shared_ptr<ZeltoClicker> native = ZeltoClicker::create(ClickEngineKind::PortAudio, setup);
        QVERIFY(native->has_backend());  // the library is there; only the output is missing
        engine = native;
    }
    app.clicker_host().use_engine(engine);

    QQmlApplicationEngine qml;
    QQuickWindow *window = load_main_window(qml);
    QVERIFY(window);
    auto *tab = window->findChild<MetronomeTabbedPanelItem *>("tab_metronome");
    auto *play = window->findChild<QQuickItem *>("button_metronome_play_pause");
    auto *main_root = window->findChild<QQuickItem *>("main_root");
    QVERIFY(tab && play && main_root);
    const auto overlays = [&] { return playing_tab::overlays(main_root); };
    const QString play_glyph(QChar(0xf04b));
    QCOMPARE(play->property("icon").toString(), play_glyph);

    playing_tab::tap(window, play);
    QTRY_COMPARE(overlays().size(), 1);
    QTest::qWait(200);  // and no second one
    QCOMPARE(overlays().size(), 1);
    const QString expected = Trans::_("No audio output: the click cannot be heard");
    QVERIFY2(expected.startsWith(QStringLiteral("Brak wyjścia dźwięku")), qPrintable(expected));  // translated
    QCOMPARE(overlays().constFirst()->message(), QStringLiteral(" - %1\n").arg(expected));
    QVERIFY(!tab->play());
    QCOMPARE(play->property("icon").toString(), play_glyph);
    QCOMPARE(tab->state()->current_beat(), 0);

    engine->destroy();
    QDir::setCurrent(build_top);
}

QTEST_MAIN(TestMetronomePlay)
#include "tst_metronome_play.moc"
