// An evening on stage, end to end: the real program, started with a data folder of its own that
// holds a library of twenty songs and two playlists, on a virtual X display, its click going into
// JACK's dummy back-end and its footswitch a JACK virtual MIDI port played by this test. The test
// drives it as a musician does: pedal presses, taps on the screen (real X events), and it watches
// what the program prints with debug on, what JACK carried and what the screen shows.
//
// Where the screen is tapped comes from a twin: the same window, built in this process over a copy
// of the library, at the program's size. Every tap goes to both, so the twin shows what the program
// shows and says where each control lies; a tap waits until the program's screen matches the
// twin's at the control it aims at.

#include "evening_probe.h"
#include "x_display.h"

#include "appcode/models/connection.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/setting.h"
#include "appcode/queries/song.h"
#include "appcode/views/concert.h"
#include "appcode/views/helpers.h"
#include "main_app.h"
#include "support/jack_pedal.h"
#include "support/jack_server.h"
#include "support/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t rate = 48000;
// How long the program may take to act on a press, a tap or an unplug before the test calls it
// stuck. Only a stuck program comes near it: how fast it acts is a figure the test prints, and
// the click itself is judged in the frames JACK carried.
constexpr int stuck_ms = 30000;
// The longest the program's window may take to answer a ping while the pedal goes: far above
// what a busy machine delays a runnable process, so only a stalled event loop reaches it.
constexpr int stall_ms = 2000;
const QString pedal_port = QStringLiteral("Pedal:Pedal MIDI 1");

// The pedal's notes, as its mapping is stored.
enum Note : unsigned char { play_note = 60, minus_note = 62, plus_note = 64, tap_note = 65 };

// Frames from one click to the next (fractions come out as a frame more or less).
double period_of(int tempo, int division)
{
    return 11'520'000.0 / (double(tempo) * double(division));
}

struct Song
{
    const char *name;
    int tempo;
    int division;
    int count_to;
};

// Tempos and divisions vary from song to song, so every step is heard as a change; each song's
// concert tempo is four above its normal one.
const Song evening_songs[] = {
    {"Opening Night", 96, 4, 4}, {"Harbour Lights", 72, 8, 3},  {"Copper Road", 138, 4, 4}, {"Slow Tide", 60, 8, 6},
    {"Nightjar", 180, 4, 4},     {"Glass Houses", 125, 4, 5},   {"Żółta Łódź", 100, 8, 4},  {"Straßenbahn", 150, 4, 4},
    {"Ember", 80, 4, 3},         {"Last Orders", 200, 4, 4},    {"Paper Moon", 90, 8, 4},   {"Quarry", 160, 4, 7},
    {"Undertow", 64, 8, 4},      {"Kite Season", 192, 4, 4},    {"Brass Bells", 120, 4, 4}, {"Lantern", 75, 8, 3},
    {"Fast Lane", 240, 4, 4},    {"Midnight Choir", 128, 4, 4}, {"Drift", 225, 4, 4},       {"Encore Waltz", 250, 4, 3},
};
constexpr int concert_lift = 4;
constexpr int set_length = int(std::size(evening_songs));

QVariantList click_order(int count_to)
{
    QVariantList order{2};
    for (int i = 1; i < count_to; ++i)
        order << 1;
    return order;
}

// The library as the program finds it at launch: made by the store's own code, with the start-up
// steps already run, so the program's start has nothing to repair.
void seed_library(const QString &config_home, bool for_the_program)
{
    const QString folder = config_home + QStringLiteral("/main");
    QVERIFY(QDir().mkpath(folder));
    initialize_connection_to_db(folder);
    SettingQueries settings([] { return QStringLiteral("EN"); });
    settings.init_if_empty();
    settings.fix_if_needed();
    SongQueries songs;
    QVariantList all;
    for (const Song &song : evening_songs) {
        const Record row = songs.create_song({{"name", QString::fromUtf8(song.name)},
                                              {"tempo_normal", song.tempo},
                                              {"tempo_concert", song.tempo + concert_lift},
                                              {"count_to", song.count_to},
                                              {"division", song.division},
                                              {"is_cover", false},
                                              {"click_order", click_order(song.count_to)}});
        QVERIFY(row.has_id());
        all << row.id();
    }
    PlaylistQueries playlists;
    QVERIFY(
        playlists.create_playlist({{"name", "Friday at the Anchor"}, {"description", "the whole set"}, {"song_order", all}})
            .has_id());
    QVERIFY(playlists
                .create_playlist({{"name", "Short set"},
                                  {"description", "when the time runs short"},
                                  {"song_order", QVariantList{all[4], all[2], all[17], all[0]}}})
                .has_id());
    nlohmann::ordered_json footswitch = {{"label", "Pedal"},
                                         {"connection", "MIDI"},
                                         {"address", pedal_port.toStdString()},
                                         {"midi_mapping",
                                          {{"f_play", int(play_note)},
                                           {"f_minus", int(minus_note)},
                                           {"f_plus", int(plus_note)},
                                           {"f_tap_tempo", int(tap_note)}}}};
    // The twin never connects: the pedal and the sound belong to the program alone.
    nlohmann::ordered_json preferences = {{"connect_footswitch_on_start", for_the_program},
                                          {"legacy_clicker_engine", !for_the_program}};
    QVERIFY(settings.update_settings({{"footswitch_settings", footswitch}, {"preferences", preferences}}));
    QCOMPARE(settings.get_setting("preferences"), preferences);
}

// Every row of every table, as text, read through a connection of the test's own.
QStringList library_dump(const QString &file)
{
    QStringList lines;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("evening_dump"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("cannot open ") + file};
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        QStringList names;
        while (tables.next()) {
            lines << tables.value(0).toString() + QLatin1Char(' ') + tables.value(1).toString() + QLatin1Char(' ')
                         + tables.value(2).toString();
            if (tables.value(0).toString() == QLatin1String("table"))
                names << tables.value(1).toString();
        }
        for (const QString &table : names) {
            QSqlQuery rows(db);
            rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
            while (rows.next()) {
                QStringList fields;
                for (int i = 0; i < rows.record().count(); ++i)
                    fields << rows.record().fieldName(i) + QLatin1Char('=') + rows.value(i).toString();
                lines << table + QStringLiteral(": ") + fields.join(QStringLiteral(" | "));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("evening_dump"));
    return lines;
}

QString stored_language(const QString &file)
{
    for (const QString &line : library_dump(file))
        if (line.startsWith(QLatin1String("setting: "))) {
            const qsizetype at = line.indexOf(QLatin1String("lang="));
            return at < 0 ? QString() : line.mid(at + 5, line.indexOf(QLatin1Char(' '), at) - at - 5);
        }
    return {};
}

// The program, started by its process id and ended with the test even when the test dies.
class Program
{
public:
    Program() = default;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program() { kill_now(); }

    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        const pid_t test = ::getpid();
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);  // Qt's warnings show in the log
        process_.setChildProcessModifier([test] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // kept through exec
            if (::getppid() != test)
                ::_exit(1);
        });
        process_.start(program, arguments);
        return process_.waitForStarted(5000);
    }

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    QProcess &process() { return process_; }

    // Everything it printed so far.
    const QString &output()
    {
        text_ += QString::fromUtf8(process_.readAllStandardOutput());
        return text_;
    }

    // Waits for a line holding `text` after the last one found; the lines are taken in order.
    bool expect(const QString &text, int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const qsizetype at = output().indexOf(text, seen_);
            if (at >= 0) {
                seen_ = at + text.size();
                return true;
            }
            QTest::qWait(20);
        } while (clock.elapsed() < timeout_ms);
        return false;
    }

    // Waits for the next line that begins with `start`, after the last one found; the whole line.
    QString next_line(const QString &start, int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QString &text = output();
            for (qsizetype at = text.indexOf(start, seen_); at >= 0; at = text.indexOf(start, at + 1)) {
                if (at > 0 && text[at - 1] != QLatin1Char('\n'))
                    continue;
                const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
                if (end < 0)
                    break;  // not whole yet
                seen_ = end;
                return text.mid(at, end - at);
            }
            QTest::qWait(20);
        } while (clock.elapsed() < timeout_ms);
        return {};
    }

    // Asked to close, as SIGTERM does, then killed when it does not: a killed program's JACK
    // clients stay with the server, whose every cycle then waits out their timeout.
    void end()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000))
            kill_now();
    }

    void kill_now()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QString text_;
    qsizetype seen_ = 0;
};

double mean_difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Pixels of the glyph colours the indicator and the toggles use: red (on) and white (off).
int count_pixels(const QImage &image, bool red)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (red ? (qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70)
                    : (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200))
                ++n;
        }
    return n;
}

double ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

class TestEvening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void footswitch_connects_at_start_up();
    void pedal_starts_the_click();
    void pedal_step_retunes_the_click();
    void pedal_taps_a_tempo();
    void locked_screen_takes_no_touch_but_the_pedal();
    void language_switches_to_german_and_back();
    void concert_tab_loads_a_playlist();
    void pedal_plays_the_first_songs();
    void language_switches_to_german_between_songs();
    void unplugged_pedal_turns_the_indicator_off_and_the_click_goes_on();
    void tap_on_the_indicator_reconnects();
    void concert_tempo_plays_for_the_rest_of_the_set();
    void language_switches_back_to_english_between_songs();
    void pedal_steps_to_the_end_of_the_set();
    void sigterm_closes_the_program();
    void library_holds_what_it_held();

private:
    // ---- the pedal
    // A press, `after_frames` frames after the last release went out.
    void press(unsigned char note, std::uint32_t after_frames = 0);
    void send(const std::vector<unsigned char> &message);
    // The program has taken the `n`-th press of `note` from the last line it was found at, and
    // handled it.
    bool handled_press(unsigned char note, int n = 1);
    // The program's event loop has turned since now: what was sent to its window is handled.
    bool settled();
    // ---- the screen
    QQuickItem *twin_item(const QString &name) const { return scene_item<QQuickItem>(twin_window->contentItem(), name); }
    QRect twin_rect(QQuickItem *item) const;
    QImage screen_part(const QRect &window_rect) const;
    bool looks_like_twin(QQuickItem *item, int timeout_ms);
    // A tap on the program's screen at the control the twin names, and on the twin too unless
    // the tap would make the twin act outside its window (the footswitch indicator connects).
    void tap(const QString &name, bool twin_too = true, const QString &inside = {});
    void tap_at(QPoint point, bool twin_too);
    // Through the settings tab's language popup, as a musician does it.
    void switch_language(const QString &code);
    void shoot(const QString &name);
    bool wait_for_glyph(const QString &name, bool red, int timeout_ms);
    // ---- the click
    void keep_listening();
    // Onsets from the first one beyond `after` on, once `count` of them have been heard. The first
    // may come when the program gets to it; the rest are due within the frames `count` clicks of
    // `period` take. None when they did not come.
    std::vector<Onset> onsets_after(std::int64_t after, std::size_t count, double period);
    // After a change made by frame `before`: `count` clicks from the first one the change moved
    // (its gap from the one before is not the old period) on, due as above.
    std::vector<Onset> clicks_after_change(std::int64_t before, double old_period, std::size_t count, double period);
    bool steady_at(const std::vector<Onset> &onsets, double period, QString *why) const;
    bool click_stopped();
    // ---- the concert
    ConcertTabbedPanelItem *twin_concert() const
    {
        return scene_item<ConcertTabbedPanelItem>(twin_window->contentItem(), QStringLiteral("tab_concert"));
    }
    // Frames between clicks of a song of the set, at the tempo the tab plays now.
    double song_period(int index) const;
    // The program's line for the next song shown must name the song at `index`.
    void expect_song_shown(int index);
    // One pedal step while the click runs, the twin following: the program says which song it
    // shows, and the click moves to that song's tempo. `before` is a frame from before the press
    // (earlier when the presses just before it must have changed nothing).
    void step_song(int direction, std::int64_t before = -1);
    void play_the_song_on_show();
    void stop_between_songs();
    // The song on show, as the program's screen shows it.
    void concert_looks_like_twin();
    void switch_language_between_songs(const QString &code);

    QTemporaryDir dir;
    bool raspberry = false;
    QSize screen_size;
    QString program_file;
    QString twin_home;
    JackServer jack;
    QByteArray server;
    XDisplay display;
    EveningProbe probe;
    JackPedal pedal;
    Program program;
    std::unique_ptr<MainApp> twin;
    std::unique_ptr<QQmlApplicationEngine> twin_engine;
    QQuickWindow *twin_window = nullptr;
    QRect window_rect;
    QStringList library_before;
    QString shots;
    int shot_number = 0;
    std::chrono::steady_clock::time_point launched;
    double tapped_period = 0;
    int song_on_show = -1;
    bool concert_tempo = false;
    QList<double> step_ms;
    bool broken = false;
};

void TestEvening::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(dir.isValid());
    // The program runs as on the stage unit (480 × 320, full screen) when it can be given that unit's
    // host name in a namespace of its own; otherwise as on a desktop.
    raspberry = QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--uts"), QStringLiteral("true")}) == 0;
    screen_size = raspberry ? QSize(480, 320) : QSize(800, 360);
    program_file = QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar");
    QVERIFY(QFileInfo(program_file).isExecutable());
    shots = QStringLiteral(ZELTAMAR_BINARY_DIR "/evening");
    QDir(shots).removeRecursively();
    QVERIFY(QDir().mkpath(shots));

    // ALSA offers neither a device nor a sequencer: the click and the pedal go through JACK.
    QVERIFY(JackServer::hide_alsa(dir.path()));
    server = JackServer::name_for("tst_evening");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    if (!display.start(screen_size))
        QSKIP("Xvfb could not be started here");
    QVERIFY(probe.open(server));
    QVERIFY(pedal.open("Pedal", server) && pedal.plug("Pedal MIDI 1"));

    const QString program_home = dir.filePath("program");
    twin_home = dir.filePath("twin");
    seed_library(program_home, true);
    seed_library(twin_home, false);
    library_before = library_dump(program_home + QStringLiteral("/main/zeltamar.db"));
    QVERIFY(library_before.size() > 22);

    QVERIFY(QDir().mkpath(dir.filePath("runtime")));
    QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), program_home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));  // as the twin draws
    environment.insert(QStringLiteral("ZELTODEBUG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    launched = std::chrono::steady_clock::now();
    if (raspberry)
        QVERIFY(program.start(QStringLiteral("unshare"),
                              {QStringLiteral("--uts"), QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("hostname zeltamar-stage && exec \"$0\""), program_file},
                              environment));
    else
        QVERIFY(program.start(program_file, {}, environment));

    // The twin, while the program starts, drawn in the program's style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qputenv("XDG_CONFIG_HOME", twin_home.toUtf8());
    twin = std::make_unique<MainApp>(false, raspberry ? QStringLiteral("raspberry") : QStringLiteral("linux"));
    twin->build();
    ScreenHelper::instance()->reset();
    twin_engine = std::make_unique<QQmlApplicationEngine>();
    twin_window = load_main_window(*twin_engine);
    QVERIFY(twin_window);
    twin_window->resize(screen_size);

    QTRY_VERIFY_WITH_TIMEOUT(!(window_rect = display.window_of(program.pid())).isEmpty() || !program.running(), 30000);
    QVERIFY2(program.running(), qPrintable(program.output()));
    QTRY_VERIFY_WITH_TIMEOUT((window_rect = display.window_of(program.pid())).size() == screen_size, 10000);
    QTRY_COMPARE(twin_window->size(), screen_size);
}

void TestEvening::cleanupTestCase()
{
    program.end();
    twin_engine.reset();
    twin_window = nullptr;
    if (twin)
        twin->run_exit_cleanup();
    twin.reset();
    // The server first: with a client of a killed program left in it, closing ours would wait
    // out its timeout, cycle after cycle.
    jack.stop();
    pedal.close();
    probe.close();
    display.stop();
}

void TestEvening::init()
{
    // One evening, step by step: after a failed step the program's state is unknown, and the rest
    // would only wait on it until the test's time runs out, with nothing cleaned up.
    if (broken)
        QSKIP("an earlier step of the evening failed");
}

void TestEvening::cleanup()
{
    broken = broken || QTest::currentTestFailed();
}

// ---- helpers ------------------------------------------------------------------------------------

void TestEvening::send(const std::vector<unsigned char> &message)
{
    QVERIFY(pedal.send(message));
}

void TestEvening::press(unsigned char note, std::uint32_t after_frames)
{
    // Released 40 ms of frames later, however late this thread runs: a press held half a second
    // would repeat.
    QVERIFY(pedal.send({0x90, note, 100}, after_frames));
    QVERIFY(pedal.send({0x80, note, 0}, 1920));
}

bool TestEvening::handled_press(unsigned char note, int n)
{
    for (int i = 0; i < n; ++i)
        if (!program.expect(QStringLiteral("[144, %1, 100]").arg(note), stuck_ms)) {
            qWarning("press %d of note %d not taken", i + 1, int(note));
            return false;
        }
    return settled();
}

bool TestEvening::settled()
{
    if (display.ping(program.pid(), stuck_ms) >= 0)
        return true;
    qWarning("the program's window does not answer");
    return false;
}

QRect TestEvening::twin_rect(QQuickItem *item) const
{
    const QPointF top_left = item->mapToScene({0, 0});
    return QRectF(top_left, QSizeF(item->width(), item->height())).toAlignedRect().intersected(QRect({0, 0}, screen_size));
}

QImage TestEvening::screen_part(const QRect &rect) const
{
    return display.grab().copy(rect.translated(window_rect.topLeft()));
}

bool TestEvening::looks_like_twin(QQuickItem *item, int timeout_ms)
{
    const QRect rect = twin_rect(item);
    QElapsedTimer clock;
    clock.start();
    double difference = 255;
    do {
        const QImage twin_view = twin_window->grabWindow().convertToFormat(QImage::Format_RGB32).copy(rect);
        difference = mean_difference(twin_view, screen_part(rect));
        if (difference < 4)
            return true;
        QTest::qWait(50);
    } while (clock.elapsed() < timeout_ms);
    qWarning() << item->objectName() << "differs from the twin by" << difference;
    // Both pictures, whole, for whoever reads the failure.
    twin_window->grabWindow().save(QStringLiteral("%1/mismatch-%2-twin.png").arg(shots, item->objectName()));
    display.grab().copy(window_rect).save(QStringLiteral("%1/mismatch-%2-program.png").arg(shots, item->objectName()));
    return false;
}

void TestEvening::tap(const QString &name, bool twin_too, const QString &inside)
{
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = inside.isEmpty() ? twin_item(name) : scene_item<QQuickItem>(twin_item(inside), name))
                && item->isVisible());
    QVERIFY2(looks_like_twin(item, stuck_ms), qPrintable(name));
    tap_at(twin_rect(item).center(), twin_too);
}

void TestEvening::tap_at(QPoint point, bool twin_too)
{
    display.click(window_rect.topLeft() + point);
    if (!twin_too)
        return;
    // Event times step past the double-click interval: each tap is a tap of its own.
    const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
    QTest::mouseMove(twin_window, point, apart);
    QTest::mouseClick(twin_window, Qt::LeftButton, {}, point, apart);
}

void TestEvening::shoot(const QString &name)
{
    display.grab()
        .copy(window_rect)
        .save(QStringLiteral("%1/%2-%3.png").arg(shots).arg(++shot_number, 2, 10, QLatin1Char('0')).arg(name));
}

bool TestEvening::wait_for_glyph(const QString &name, bool red, int timeout_ms)
{
    QQuickItem *item = twin_item(name);
    if (!item)
        return false;
    QElapsedTimer clock;
    clock.start();
    do {
        const QImage part = screen_part(twin_rect(item));
        if (count_pixels(part, true) > 20 ? red : (!red && count_pixels(part, false) > 20))
            return true;
        QTest::qWait(50);
    } while (clock.elapsed() < timeout_ms);
    return false;
}

void TestEvening::keep_listening()
{
    probe.listen_to_others();
}

std::vector<Onset> TestEvening::onsets_after(std::int64_t after, std::size_t count, double period)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<Onset> found;
    do {
        keep_listening();
        const std::int64_t carried = probe.frame();  // first: every onset up to it is in the list
        found.clear();
        for (const Onset &onset : probe.onsets())
            if (onset.frame > after)
                found.push_back(onset);
        if (found.size() >= count)
            return found;
        if (!found.empty() && carried > found.front().frame + std::int64_t(double(count) * period))
            break;
        QTest::qWait(20);
    } while (clock.elapsed() < stuck_ms);
    qWarning("%zu of %zu clicks heard after frame %lld", found.size(), count, static_cast<long long>(after));
    return {};
}

std::vector<Onset> TestEvening::clicks_after_change(std::int64_t before, double old_period, std::size_t count, double period)
{
    QElapsedTimer clock;
    clock.start();
    do {
        keep_listening();
        const std::int64_t carried = probe.frame();  // first: every onset up to it is in the list
        const std::vector<Onset> all = probe.onsets();
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (all[i].frame <= before || std::abs(double(all[i].frame - all[i - 1].frame) - old_period) <= 1.0)
                continue;
            if (all.size() - i >= count)
                return {all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i + count)};
            if (carried > all[i].frame + std::int64_t(double(count) * period)) {
                qWarning("%zu of %zu clicks heard after the change", all.size() - i, count);
                return {};
            }
            break;
        }
        QTest::qWait(20);
    } while (clock.elapsed() < stuck_ms);
    qWarning("no change heard after frame %lld", static_cast<long long>(before));
    return {};
}

bool TestEvening::steady_at(const std::vector<Onset> &onsets, double period, QString *why) const
{
    if (onsets.size() < 2) {
        *why = QStringLiteral("%1 clicks heard").arg(onsets.size());
        return false;
    }
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const std::int64_t gap = onsets[i].frame - onsets[i - 1].frame;
        if (std::abs(double(gap) - period) > 1.0) {
            *why = QStringLiteral("gap %1 at frame %2, expected %3").arg(gap).arg(onsets[i].frame).arg(period);
            return false;
        }
    }
    return true;
}

bool TestEvening::click_stopped()
{
    // Quiet for a second and a half of frames, longer than any period here: the click has stopped.
    QElapsedTimer clock;
    clock.start();
    do {
        keep_listening();
        const std::size_t heard = probe.count();
        const std::int64_t start = probe.frame();
        while (probe.frame() - start < rate * 3 / 2 && clock.elapsed() < stuck_ms)
            QTest::qWait(50);
        if (probe.count() == heard && probe.frame() - start >= rate * 3 / 2)
            return true;
    } while (clock.elapsed() < stuck_ms);
    return false;
}

// ---- the evening --------------------------------------------------------------------------------

void TestEvening::footswitch_connects_at_start_up()
{
    // The silent attempt two seconds after start-up finds the stored port.
    QVERIFY2(program.expect(QStringLiteral("Called for MIDI footswitch at: ") + pedal_port, stuck_ms),
             qPrintable(program.output()));
    QVERIFY(wait_for_glyph(QStringLiteral("footswitch_button"), true, stuck_ms));
    QVERIFY(!program.output().contains(QLatin1String("Cannot connect footswitch")));
    shoot(QStringLiteral("connected"));
}

void TestEvening::pedal_starts_the_click()
{
    QVERIFY(probe.listen_to_others() > 0);  // the engine's stream is open from start-up
    QTRY_VERIFY(pedal.connected());         // JACK joins the ports at a cycle's start
    send({0x90, 1, 1});                     // the first message after an open is dropped
    QTRY_VERIFY(pedal.all_out());
    const std::int64_t before = probe.frame();
    const auto pressed = std::chrono::steady_clock::now();
    press(play_note);
    const std::vector<Onset> heard = onsets_after(before, 5, period_of(120, 4));
    QCOMPARE(heard.size(), std::size_t(5));
    QString why;
    QVERIFY2(steady_at(heard, period_of(120, 4), &why), qPrintable(why));  // the tab starts at 120
    qInfo("launch to the first click: %.0f ms; pedal press to the first click: %.1f ms",
          ms_between(launched, heard.front().heard), ms_between(pressed, heard.front().heard));
    shoot(QStringLiteral("playing"));
}

void TestEvening::pedal_step_retunes_the_click()
{
    const std::int64_t before = probe.frame();
    const auto pressed = std::chrono::steady_clock::now();
    press(plus_note);
    const std::vector<Onset> heard = clicks_after_change(before, period_of(120, 4), 4, period_of(121, 4));
    QString why;
    QVERIFY2(steady_at(heard, period_of(121, 4), &why), qPrintable(why));
    qInfo("pedal step to the first click at the new tempo: %.1f ms", ms_between(pressed, heard.front().heard));
}

void TestEvening::pedal_taps_a_tempo()
{
    // Four taps 0.4 s of frames apart. A tap counts from when it arrived, in the cycle that carried
    // it; a busy machine stretches this server's cycles, so the tempo is judged against the time
    // those cycles ran, not against the frames.
    std::vector<std::size_t> taps;
    for (int i = 0; i < 4; ++i) {
        taps.push_back(pedal.sent());
        press(tap_note, i ? 19200 - 1920 : 0);
    }
    // Every tap taken and handled: the tempo is the tapped one from the next click on. The first
    // click after this may still be one the old tempo placed, so it only starts the count.
    QVERIFY(handled_press(tap_note, 4));
    QTRY_VERIFY_WITH_TIMEOUT(pedal.out() > taps.back(), stuck_ms);
    const double span = std::chrono::duration<double>(pedal.out_at(taps.back()) - pedal.out_at(taps.front())).count();
    const double arrived_tempo = 60.0 * 3 / span;
    // Waited for at 20 % below the tempo the taps give: a busy machine stretches the taps' span
    // and so slows the tempo they set.
    std::vector<Onset> heard = onsets_after(probe.frame(), 5, period_of(std::max(30, int(arrived_tempo * 0.8)), 4));
    QCOMPARE(heard.size(), std::size_t(5));
    heard.erase(heard.begin());
    const double gap = double(heard[2].frame - heard[1].frame);
    const int tempo = int(std::lround(11'520'000.0 / (gap * 4)));
    // The listener runs after the pedal in each cycle: a few milliseconds over the taps' span.
    QVERIFY2(std::abs(tempo - arrived_tempo) <= arrived_tempo * 0.04,
             qPrintable(QStringLiteral("%1 against %2 from the taps' arrival").arg(tempo).arg(arrived_tempo)));
    qInfo("tapped %d against %.1f from the taps' arrival", tempo, arrived_tempo);
    tapped_period = period_of(tempo, 4);
    QString why;
    QVERIFY2(steady_at(heard, tapped_period, &why), qPrintable(why));
}

void TestEvening::locked_screen_takes_no_touch_but_the_pedal()
{
    QVERIFY(tapped_period > 0);
    tap(QStringLiteral("button_metronome_lock"));
    QVERIFY(wait_for_glyph(QStringLiteral("button_metronome_lock"), true, stuck_ms));
    QTRY_VERIFY(twin->screen_locked());
    shoot(QStringLiteral("locked"));

    // A touch on the play button does nothing: the click goes on, counted once the program has
    // handled the touch.
    tap_at(twin_rect(twin_item(QStringLiteral("button_metronome_play_pause"))).center(), false);
    QVERIFY(settled());
    const std::vector<Onset> heard = onsets_after(probe.frame(), 4, tapped_period);
    QString why;
    QVERIFY2(steady_at(heard, tapped_period, &why), qPrintable(why));

    // The pedal still stops and starts it.
    press(play_note);
    QVERIFY(click_stopped());
    const std::int64_t stopped = probe.frame();
    press(play_note);
    const std::vector<Onset> again = onsets_after(stopped, 3, tapped_period);
    QVERIFY2(steady_at(again, tapped_period, &why), qPrintable(why));

    // The corner square unlocks.
    QQuickItem *corner = twin_item(QStringLiteral("button_unlock"));
    QVERIFY(corner);
    tap_at(twin_rect(corner).center(), true);
    QTRY_VERIFY(!twin->screen_locked());
    QVERIFY(wait_for_glyph(QStringLiteral("button_metronome_lock"), false, stuck_ms));
}

void TestEvening::language_switches_to_german_and_back()
{
    press(play_note);  // between songs
    QVERIFY(click_stopped());
    for (const char *code : {"DE", "EN"}) {
        switch_language(QString::fromLatin1(code));
        tap(QStringLiteral("header_tab_metronome"));
        QVERIFY(looks_like_twin(twin_item(QStringLiteral("button_metronome_lock")), stuck_ms));
        shoot(QStringLiteral("metronome-") + QString::fromLatin1(code).toLower());
    }
    // The tapped tempo outlasts the lock and both switches.
    const std::int64_t before = probe.frame();
    press(play_note);
    const std::vector<Onset> heard = onsets_after(before, 3, tapped_period);
    QString why;
    QVERIFY2(steady_at(heard, tapped_period, &why), qPrintable(why));
    press(play_note);
    QVERIFY(click_stopped());
}

void TestEvening::switch_language(const QString &code)
{
    tap(QStringLiteral("header_tab_settings"));
    tap(QStringLiteral("tile_language"));
    tap(QStringLiteral("language_row_") + code);
    tap(QStringLiteral("save_button"));
    QTRY_COMPARE_WITH_TIMEOUT(stored_language(dir.filePath("program/main/zeltamar.db")), code, stuck_ms);
    // The captions on the program's screen are the twin's, in the new language.
    QTRY_VERIFY(!twin_window->findChild<QObject *>(QStringLiteral("popup_select_language")));
    QVERIFY(looks_like_twin(twin_item(QStringLiteral("tile_language")), stuck_ms));
    QVERIFY(looks_like_twin(twin_item(QStringLiteral("header_tab_metronome")), stuck_ms));
    shoot(QStringLiteral("settings-") + code.toLower());
}

// ---- the concert --------------------------------------------------------------------------------

double TestEvening::song_period(int index) const
{
    const Song &song = evening_songs[index];
    return period_of(song.tempo + (concert_tempo ? concert_lift : 0), song.division);
}

void TestEvening::expect_song_shown(int index)
{
    // The song as the program holds it, one line: its name among its fields.
    const QString line = program.next_line(QStringLiteral("self.current_song "), stuck_ms);
    const QString name = QStringLiteral("(name, QVariant(QString, %1))").arg(QString::fromUtf8(evening_songs[index].name));
    QVERIFY2(line.contains(name), qPrintable(QStringLiteral("expected %1 in: %2").arg(name, line)));
}

void TestEvening::step_song(int direction, std::int64_t before)
{
    QVERIFY(song_on_show + direction >= 0 && song_on_show + direction < set_length);
    const double old_period = song_period(song_on_show);
    if (before < 0)
        before = probe.frame();
    const auto pressed = std::chrono::steady_clock::now();
    press(direction > 0 ? plus_note : minus_note);
    direction > 0 ? twin_concert()->button_plus() : twin_concert()->button_minus();
    song_on_show += direction;
    expect_song_shown(song_on_show);
    const std::vector<Onset> heard = clicks_after_change(before, old_period, 3, song_period(song_on_show));
    QString why;
    QVERIFY2(steady_at(heard, song_period(song_on_show), &why),
             qPrintable(QString::fromUtf8(evening_songs[song_on_show].name) + QStringLiteral(": ") + why));
    step_ms << ms_between(pressed, heard.front().heard);
}

void TestEvening::play_the_song_on_show()
{
    const std::int64_t before = probe.frame();
    press(play_note);
    QVERIFY(program.expect(QStringLiteral("play: True"), stuck_ms));
    const std::vector<Onset> heard = onsets_after(before, 3, song_period(song_on_show));
    QString why;
    QVERIFY2(steady_at(heard, song_period(song_on_show), &why), qPrintable(why));
}

void TestEvening::stop_between_songs()
{
    press(play_note);
    QVERIFY(program.expect(QStringLiteral("play: False"), stuck_ms));
    QVERIFY(click_stopped());
}

void TestEvening::concert_looks_like_twin()
{
    for (const char *name : {"label_concert_song_counter", "label_concert_current_tempo", "label_concert_current_division",
                             "label_concert_song_name", "button_concert_load_playlist"})
        QVERIFY2(looks_like_twin(twin_item(QString::fromLatin1(name)), stuck_ms), name);
}

void TestEvening::concert_tab_loads_a_playlist()
{
    tap(QStringLiteral("header_tab_concert"));
    // Nothing loaded: the play pedal does nothing.
    const qsizetype mark = program.output().size();
    press(play_note);
    QVERIFY(click_stopped());
    QVERIFY(!program.output().mid(mark).contains(QLatin1String("play: True")));

    // The selector closed with Cancel loads nothing.
    tap(QStringLiteral("button_concert_load_playlist"));
    tap(QStringLiteral("playlist_selector_cancel"));
    QTRY_VERIFY(!twin_item(QStringLiteral("playlist_selector_box")));
    QVERIFY(looks_like_twin(twin_item(QStringLiteral("label_concert_song_counter")), stuck_ms));
    QVERIFY(!program.output().mid(mark).contains(QLatin1String("self.current_song ")));

    tap(QStringLiteral("button_concert_load_playlist"));
    // Stored playlists in name order: the whole set first.
    tap(QStringLiteral("row_0"), true, QStringLiteral("playlist_selector_box"));
    shoot(QStringLiteral("concert-selector"));
    tap(QStringLiteral("playlist_selector_load"));
    song_on_show = 0;
    expect_song_shown(0);
    QTRY_VERIFY(!twin_item(QStringLiteral("playlist_selector_box")));
    QCOMPARE(twin_concert()->label_counter(), QStringLiteral("1/%1").arg(set_length));
    concert_looks_like_twin();
    shoot(QStringLiteral("concert-loaded"));
}

void TestEvening::pedal_plays_the_first_songs()
{
    QCOMPARE(song_on_show, 0);
    play_the_song_on_show();
    // At the first song the back pedal changes nothing, and this tab takes no tapped tempo: the
    // first click that moves is the next song's.
    const std::int64_t before = probe.frame();
    press(minus_note);
    for (int i = 0; i < 3; ++i)
        press(tap_note, 14400 - 1920);  // 0.3 s of frames after the press before
    step_song(+1, before);
    while (!QTest::currentTestFailed() && song_on_show < 4)
        step_song(+1);
}

void TestEvening::switch_language_between_songs(const QString &code)
{
    stop_between_songs();
    switch_language(code);
    tap(QStringLiteral("header_tab_concert"));
    // The song on show stays, captions in the new language.
    concert_looks_like_twin();
    shoot(QStringLiteral("concert-") + code.toLower());
    play_the_song_on_show();
}

void TestEvening::language_switches_to_german_between_songs()
{
    QCOMPARE(song_on_show, 4);
    switch_language_between_songs(QStringLiteral("DE"));
    while (!QTest::currentTestFailed() && song_on_show < 7)
        step_song(+1);
}

void TestEvening::unplugged_pedal_turns_the_indicator_off_and_the_click_goes_on()
{
    QCOMPARE(song_on_show, 7);
    const double period = song_period(song_on_show);
    const std::int64_t before = probe.frame();
    QElapsedTimer clock;
    pedal.unplug();
    clock.start();
    // The program notices at its next check of the ports, once a second by a clock a busy machine
    // runs late, so how long that took is a figure. What must hold on any machine: closing the
    // vanished port never stalls the window. Its event loop answers ping after ping meanwhile.
    qint64 slowest = 0;
    bool noticed = false;
    while (!noticed && clock.elapsed() < stuck_ms) {
        const qint64 answer = display.ping(program.pid(), stall_ms);
        QVERIFY2(answer >= 0, qPrintable(QStringLiteral("no answer within %1 ms").arg(stall_ms)));
        slowest = std::max(slowest, answer);
        noticed = program.expect(QStringLiteral("footswitch disconnected"), 0);
    }
    const qint64 took = clock.elapsed();
    QVERIFY(noticed);
    QVERIFY(wait_for_glyph(QStringLiteral("footswitch_button"), false, stuck_ms));
    qInfo("pedal unplugged to the indicator off: %lld ms (the port is checked every second); "
          "the window's slowest answer meanwhile: %lld ms",
          took, slowest);
    shoot(QStringLiteral("concert-unplugged"));
    // The song goes on at its tempo for three seconds of frames and more.
    const std::vector<Onset> heard = onsets_after(before, 2 + std::size_t(3 * rate / period), period);
    QString why;
    QVERIFY2(steady_at(heard, period, &why), qPrintable(why));
}

void TestEvening::tap_on_the_indicator_reconnects()
{
    QVERIFY(pedal.plug("Pedal MIDI 1"));
    // Plugged in again: the program waits for a tap. Longer than its port check, and its event
    // loop has turned since, so a reconnection of its own would have shown.
    QTest::qWait(1300);
    QVERIFY(settled());
    QVERIFY(!program.output()
                 .mid(program.output().lastIndexOf(QLatin1String("footswitch disconnected")))
                 .contains(QLatin1String("Called for MIDI")));
    tap(QStringLiteral("footswitch_button"), false);
    QVERIFY(program.expect(QStringLiteral("Called for MIDI footswitch at: ") + pedal_port, stuck_ms));
    QVERIFY(wait_for_glyph(QStringLiteral("footswitch_button"), true, stuck_ms));
    QTRY_VERIFY(pedal.connected());
    send({0x90, 1, 1});  // dropped: the first after the open
    QTRY_VERIFY(pedal.all_out());
    // The pedal steps the set again, the click never having stopped.
    step_song(+1);
    shoot(QStringLiteral("concert-reconnected"));
}

void TestEvening::concert_tempo_plays_for_the_rest_of_the_set()
{
    QCOMPARE(song_on_show, 8);
    while (!QTest::currentTestFailed() && song_on_show < 10)
        step_song(+1);
    if (QTest::currentTestFailed())
        return;
    // A tap on the tempo-type button retunes the running click to the song's concert tempo.
    const double normal = song_period(song_on_show);
    const std::int64_t before = probe.frame();
    tap(QStringLiteral("button_concert_toggle_tempo_type"));
    concert_tempo = true;
    const std::vector<Onset> heard = clicks_after_change(before, normal, 3, song_period(song_on_show));
    QString why;
    QVERIFY2(steady_at(heard, song_period(song_on_show), &why), qPrintable(why));
    concert_looks_like_twin();
    QCOMPARE(twin_concert()->label_tempo(), QString::number(evening_songs[song_on_show].tempo + concert_lift));
    while (!QTest::currentTestFailed() && song_on_show < 13)
        step_song(+1);
}

void TestEvening::language_switches_back_to_english_between_songs()
{
    QCOMPARE(song_on_show, 13);
    switch_language_between_songs(QStringLiteral("EN"));
    while (!QTest::currentTestFailed() && song_on_show < 15)
        step_song(+1);
}

void TestEvening::pedal_steps_to_the_end_of_the_set()
{
    QCOMPARE(song_on_show, 15);
    while (!QTest::currentTestFailed() && song_on_show < set_length - 1) {
        step_song(+1);
        if (song_on_show == set_length - 4)
            shoot(QStringLiteral("concert-playing"));
    }
    if (QTest::currentTestFailed())
        return;
    // At the last song the next pedal changes nothing; the back pedal after it shows the one
    // before the last.
    const std::int64_t before = probe.frame();
    press(plus_note);
    QVERIFY(handled_press(plus_note));
    shoot(QStringLiteral("concert-last-song"));
    step_song(-1, before);
    step_song(+1);
    stop_between_songs();

    std::sort(step_ms.begin(), step_ms.end());
    QVERIFY(!step_ms.isEmpty());
    qInfo("pedal step to the first click at the new song's tempo, %lld steps: median %.0f ms, longest %.0f ms",
          step_ms.size(), step_ms[step_ms.size() / 2], step_ms.back());
}

void TestEvening::sigterm_closes_the_program()
{
    QVERIFY(program.running());
    ::kill(pid_t(program.pid()), SIGTERM);
    QVERIFY(program.process().waitForFinished(15000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    // The exit clean-up closes the pedal's port (its debug lines end with the event loop).
    QVERIFY2(program.expect(QStringLiteral("footswitch disconnected"), 1000), qPrintable(program.output().right(400)));
}

void TestEvening::library_holds_what_it_held()
{
    QVERIFY(!program.running());
    const QStringList after = library_dump(dir.filePath("program/main/zeltamar.db"));
    for (qsizetype i = 0; i < std::max(after.size(), library_before.size()); ++i)
        QCOMPARE(after.value(i), library_before.value(i));
}

QTEST_MAIN(TestEvening)
#include "tst_evening.moc"
