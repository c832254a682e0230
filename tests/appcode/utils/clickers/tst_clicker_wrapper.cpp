/*
 * Checks how the click engine wrapper drives a native engine, by giving it a table of functions
 * that write each call to one shared list. FakeClicker supplies that table to the real base class,
 * so the order of the calls it makes can be compared with an exact expected list. Flags in the
 * fake namespace make single steps fail, and they are shared by the whole process, so init puts
 * them and the list back before each test. Later tests leave the fake aside and ask for real
 * engines with a folder that holds no library, to follow the choice of engine and the fallback to
 * LegacyClicker.
 */
#include "appcode/utils/clickers/base.h"
#include "appcode/utils/clickers/clickers.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "clicker_test_support.h"

#include <QtTest>

// ---- a native engine table that records every call -----------------------------------------------

namespace fake {
// Holds one entry for each logged call, with its arguments, in the order they came. Tests clear it
// after set-up so that only the calls of interest are compared.
QStringList calls;
bool create_fails = false;
bool callback_refused = false;
// Keeps counting across tests, so ids stay unique in a run. A test reads it just after a creation
// to learn its engine's id, or adds 1 beforehand to know the next one.
int engines_made = 0;

// Carries only a number, so that an entry such as "release 3" tells which engine was meant.
struct Engine
{
    int id;
};
// The table's functions speak of ZeltoclickerPaEngine, so the fake travels under that pointer type
// and is cast back before its id is read. Nothing here reads through the handle type itself.
ZeltoclickerPaEngine *as_handle(Engine *e)
{
    return reinterpret_cast<ZeltoclickerPaEngine *>(e);
}
int id(ZeltoclickerPaEngine *e)
{
    return reinterpret_cast<Engine *>(e)->id;
}

ZeltoclickerPaEngine *create()
{
    // A failed creation is logged but uses up no id, and the null result is what tells the wrapper
    // that there is no engine.
    if (create_fails) {
        calls << "create failed";
        return nullptr;
    }
    calls << "create";
    return as_handle(new Engine{++engines_made});
}
void release(ZeltoclickerPaEngine *e)
{
    // The entry is written before the delete because id reads the engine's memory.
    calls << QStringLiteral("release %1").arg(id(e));
    delete reinterpret_cast<Engine *>(e);
}
int setBPM(ZeltoclickerPaEngine *, int64_t v)
{
    // A refused tempo leaves no entry: 65535 is logged, 65536 and -1 are not.
    if (v < 0 || v > 65535)
        return ZELTOCLICKER_REFUSED;
    calls << QStringLiteral("setBPM %1").arg(v);
    return ZELTOCLICKER_OK;
}
int setClicks(ZeltoclickerPaEngine *, const int64_t *s, size_t n)
{
    QStringList parts;
    for (size_t i = 0; i < n; ++i)
        parts << QString::number(s[i]);
    calls << QStringLiteral("setClicks ") + parts.join(' ');
    return ZELTOCLICKER_OK;
}
int setDivision(ZeltoclickerPaEngine *, int64_t v)
{
    calls << QStringLiteral("setDivision %1").arg(v);
    return ZELTOCLICKER_OK;
}
int assignFloatAudio(ZeltoclickerPaEngine *, int64_t strength, const float *samples, size_t n)
{
    // An empty sound is logged with -1 as its first sample, so samples[0] is read only when there
    // is one. The markers stand for strength, first sample and length, in that order.
    calls << QStringLiteral("assignFloatAudio %1 first %2 of %3").arg(strength).arg(n ? samples[0] : -1).arg(n);
    return ZELTOCLICKER_OK;
}
int setCallback(ZeltoclickerPaEngine *, ZeltoclickerBeatCallback fn, void *)
{
    calls << (callback_refused ? "setCallback refused" : "setCallback");
    // Succeeds only with a function and with callback_refused unset. The function is not kept, so
    // this fake never sends a beat.
    return fn && !callback_refused ? ZELTOCLICKER_OK : ZELTOCLICKER_REFUSED;
}
// The last sink set, shared by all fake engines. It is kept here so that initializeAudio can write
// a line through it.
ZeltoclickerDebugSink debug_sink = nullptr;
void *debug_sink_user = nullptr;
// Leaves no entry in calls, which is why the expected lists in the tests do not mention it.
int setDebugSink(ZeltoclickerPaEngine *, ZeltoclickerDebugSink fn, void *user_data)
{
    debug_sink = fn;
    debug_sink_user = user_data;
    return ZELTOCLICKER_OK;
}
int initializeAudio(ZeltoclickerPaEngine *e, int debug)
{
    calls << QStringLiteral("initializeAudio %1 debug %2").arg(id(e)).arg(debug);
    // The line goes out only if debugging is asked for and a sink is already set, so the wrapper
    // has to call setDebugSink first for the text to be seen.
    if (debug && debug_sink) {
        // The two escaped bytes form one letter in UTF-8, so the test also shows that text beyond
        // ASCII arrives whole.
        const char line[] = "PORTAUDIO u\xc5\xbcywa backendu audio: JACK";  // a debug line, no line end
        // sizeof counts the closing zero, which is taken off so that the sink gets the text alone.
        debug_sink(debug_sink_user, line, sizeof line - 1);
    }
    return ZELTOCLICKER_OK;
}
int destroyAudio(ZeltoclickerPaEngine *e)
{
    calls << QStringLiteral("destroyAudio %1").arg(id(e));
    return ZELTOCLICKER_OK;
}
int startMetronome(ZeltoclickerPaEngine *)
{
    calls << "startMetronome";
    return ZELTOCLICKER_OK;
}
int stopMetronome(ZeltoclickerPaEngine *)
{
    calls << "stopMetronome";
    return ZELTOCLICKER_OK;
}
FILE *no_stream()
{
    return nullptr;
}
int isRunning(ZeltoclickerPaEngine *)
{
    // Answers 1 at any time, started or not, as the fake keeps no running state.
    return 1;
}
int outputStatus(ZeltoclickerPaEngine *)
{
    return ZELTOCLICKER_OUTPUT_FINE;
}

// Filled by position, so the entries must follow the field order of ZeltoclickerPaApi. Several
// functions have the same signature, such as setBPM and setDivision or startMetronome and
// stopMetronome, and swapping those would still compile.
const ZeltoclickerPaApi table{ZELTOCLICKER_PA_API_VERSION,
                              sizeof(ZeltoclickerPaApi),
                              2048,
                              create,
                              release,
                              setBPM,
                              setClicks,
                              setDivision,
                              assignFloatAudio,
                              setCallback,
                              initializeAudio,
                              destroyAudio,
                              startMetronome,
                              stopMetronome,
                              no_stream,
                              no_stream,
                              isRunning,
                              setDebugSink,
                              outputStatus};
// When false, clicker_class returns null, which the wrapper meets as a native module that could
// not be had.
bool module_present = true;
}  // namespace fake

// Replaces only the source of the function table; set-up, loading of sounds and shutdown are the
// base class's own code. The private constructor leaves create as the way to get one.
class FakeClicker : public ZeltoClickerBase
{
public:
    static std::shared_ptr<FakeClicker> create(bool debug = false, bool open_output_later = false)
    {
        // A weak pointer lets create find the object while somebody holds it, without keeping it
        // alive itself.
        static std::weak_ptr<FakeClicker> instance;
        // The constructor is private, so std::make_shared could not reach it; a lambda written
        // inside the class can.
        auto engine = live_or_new(instance, [] { return std::shared_ptr<FakeClicker>(new FakeClicker); });
        ClickEngineSetup setup;
        setup.sample_name = QStringLiteral("wood");
        setup.debug = debug;
        setup.open_output_later = open_output_later;
        // Runs for an object found alive as well as for a new one, so calling create again
        // replaces the engine of an object that others may still hold.
        engine->initialize(setup);
        return engine;
    }

protected:
    const ZeltoclickerPaApi *clicker_class() override { return fake::module_present ? &fake::table : nullptr; }

private:
    FakeClicker() : ZeltoClickerBase(QStringLiteral("Fake Zeltoclicker")) {}
};

// ---- tests ----------------------------------------------------------------------------------------

class TestClickerWrapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void creation_prepares_engine_and_loads_sounds();
    void start_sets_pattern_then_tempo_then_division();
    void output_left_for_later_opens_once_data();
    void output_left_for_later_opens_once();
    void one_live_object_set_up_again();
    void destroyed_engine_ignores_operations();
    void failed_creation_data();
    void failed_creation();
    void refused_value_reaches_caller();
    void engine_choice_data();
    void engine_choice();
    void missing_module_falls_back_with_notice_data();
    void missing_module_falls_back_with_notice();
    void legacy_preference_needs_no_module();
    // After the notices above: each kind's module is looked for once per run.
    void one_live_object_per_native_kind();

private:
    QTemporaryDir dir;
    QString previous_dir;
    std::unique_ptr<TestApp> app;
};

void TestClickerWrapper::initTestCase()
{
    QVERIFY(dir.isValid());
    // Strengths 1, 2 and 3 get the sample values 0.25, 0.5 and 0.75. They differ, so a sound given
    // to the wrong strength shows in the log, and binary floats hold them exactly, so they print
    // without rounding.
    for (const auto &[strength, file] : {std::pair{1, "click_normal"}, {2, "click_accent"}, {3, "click_strong"}})
        QVERIFY(write_float_wave(dir.filePath(QStringLiteral("res/snd/wood/%1.wav").arg(file)), float(strength) / 4));
    previous_dir = QDir::currentPath();
    QDir::setCurrent(dir.path());  // the sounds are found relative to the working directory
}

void TestClickerWrapper::init()
{
    // The list and the switches start afresh here, while engines_made is left to go on counting.
    fake::calls.clear();
    fake::create_fails = false;
    fake::callback_refused = false;
    fake::module_present = true;
    app = std::make_unique<TestApp>();
}

void TestClickerWrapper::cleanup()
{
    // Drops the application now, because make_unique in the next init builds the new one before
    // the assignment would destroy the old.
    app.reset();
}

void TestClickerWrapper::creation_prepares_engine_and_loads_sounds()
{
    const auto engine = FakeClicker::create();
    QVERIFY(engine->has_backend());
    const int id = fake::engines_made;
    // With the output opened at creation, the audio is initialised before the callback and the
    // sounds; when it is left for later, that step comes last.
    QCOMPARE(fake::calls, (QStringList{"create", QStringLiteral("initializeAudio %1 debug 0").arg(id), "setCallback",
                                       "assignFloatAudio 1 first 0.25 of 64", "assignFloatAudio 2 first 0.5 of 64",
                                       "assignFloatAudio 3 first 0.75 of 64"}));
    fake::calls.clear();
    engine->destroy();
    // The audio is shut down before the engine's memory is released, and both entries must name
    // the engine made above.
    QCOMPARE(fake::calls, (QStringList{QStringLiteral("destroyAudio %1").arg(id), QStringLiteral("release %1").arg(id)}));

    // The native engine writes its own debug lines when the setup asks for them, through the
    // program's log, which never keeps the caller waiting on standard output.
    StdoutCapture output;
    const auto debugging = FakeClicker::create(true);
    QVERIFY(fake::calls.contains(QStringLiteral("initializeAudio %1 debug 1").arg(fake::engines_made)));
    debugging->destroy();
    // Splitting into lines asks for an exact whole line, so the log must have added the line end
    // that the sink's text lacks. finish can be called twice: the second call returns the text
    // kept from the first.
    QVERIFY2(output.finish().split('\n').contains(QString::fromUtf8("PORTAUDIO używa backendu audio: JACK")),
             qPrintable(output.finish()));
}

void TestClickerWrapper::start_sets_pattern_then_tempo_then_division()
{
    const auto engine = FakeClicker::create();
    fake::calls.clear();
    engine->start(120, {2, 1, 1, 1}, 4);
    engine->set_division(8);
    engine->stop();
    // startMetronome comes after the pattern, tempo and division, so the first beat already uses
    // the new values. A division set while playing is passed on alone, without a restart.
    QCOMPARE(fake::calls, (QStringList{"setClicks 2 1 1 1", "setBPM 120", "setDivision 4", "startMetronome", "setDivision 8",
                                       "stopMetronome"}));
    engine->destroy();
}

void TestClickerWrapper::output_left_for_later_opens_once_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");  // %1 is the engine's id
    // Made, called back and given its sounds before its device is probed.
    const QStringList loaded{"create", "setCallback", "assignFloatAudio 1 first 0.25 of 64",
                             "assignFloatAudio 2 first 0.5 of 64", "assignFloatAudio 3 first 0.75 of 64"};
    const QStringList started{"setClicks 1", "setBPM 120", "setDivision 4", "startMetronome"};
    const QStringList released{"destroyAudio %1", "release %1"};
    // Two open steps lead to a single initializeAudio, so asking again for an open output does
    // nothing.
    QTest::newRow("opened once the window is up")
        << false << QStringList{"open", "open", "start", "stop", "destroy"}
        << loaded + QStringList{"initializeAudio %1 debug 0"} + started + QStringList{"stopMetronome"} + released;
    // start opens the output itself when nobody has yet, and the open step that follows then adds
    // no entry.
    QTest::newRow("a play before that opens it first")
        << false << QStringList{"start", "open", "stop", "destroy"}
        << loaded + QStringList{"initializeAudio %1 debug 0"} + started + QStringList{"stopMetronome"} + released;
    // Destroying also cancels the output still to come: neither open nor start makes an engine
    // afterwards, so the list stays empty.
    QTest::newRow("closed before it ever opened") << false << QStringList{"destroy", "open", "start"} << QStringList{};
    // The debug wish is given at creation but first used at opening, so it has to be kept in
    // between. The engine is still open after these steps and is destroyed at the end of the test.
    QTest::newRow("debug lines asked for at creation")
        << true << QStringList{"open"} << loaded + QStringList{"initializeAudio %1 debug 1"};
}

void TestClickerWrapper::output_left_for_later_opens_once()
{
    QFETCH(bool, debug);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    const auto engine = FakeClicker::create(debug, true);
    // Nothing is loaded or made yet: the library waits with the output.
    QVERIFY(fake::calls.isEmpty());
    QVERIFY(!engine->has_backend() && engine->backend_pending());
    // The engine does not exist yet, so its id is worked out as the next number: after 4 engines
    // it will be 5.
    const QString id = QString::number(fake::engines_made + 1);
    for (const QString &step : steps) {
        if (step == "open")
            engine->open_output();
        else if (step == "start")
            engine->start(120, {1}, 4);
        else if (step == "stop")
            engine->stop();
        else
            engine->destroy();
    }
    // Puts the id in place of %1. Lines without the marker come back unchanged, though Qt prints a
    // warning for them.
    for (QString &line : expected)
        line = line.arg(id);
    QCOMPARE(fake::calls, expected);
    // For rows that end in a destroy this is a second one, which is allowed; for the others it
    // closes the engine before the next test.
    engine->destroy();
}

void TestClickerWrapper::one_live_object_set_up_again()
{
    auto first = FakeClicker::create();
    const int old_id = fake::engines_made;
    fake::calls.clear();
    auto second = FakeClicker::create();
    QCOMPARE(second.get(), first.get());
    // The engine it had is shut down before the new one is made: no stream is left running.
    QCOMPARE(fake::calls.mid(0, 3), (QStringList{QStringLiteral("destroyAudio %1").arg(old_id),
                                                 QStringLiteral("release %1").arg(old_id), "create"}));
    QVERIFY(second->has_backend());

    // Both names point to one object, so this also takes the engine away from first.
    second->destroy();
    second.reset();
    // Watches the object without holding it. It also keeps the control block in memory, so the
    // later comparison by owner cannot be fooled by a reused address.
    const std::weak_ptr<FakeClicker> old = first;
    first.reset();           // nothing holds it any more
    QVERIFY(old.expired());  // the class keeps no hold of its own
    const int made_before = fake::engines_made;
    auto third = FakeClicker::create();
    // A new object: the old one's control block lives on in `old`, so an equal owner means the same object.
    QVERIFY(old.owner_before(third) || third.owner_before(old));
    // Exactly one engine is made for the new object, so none is created and thrown away on the
    // way.
    QCOMPARE(fake::engines_made, made_before + 1);
    QVERIFY(third->has_backend());
    third->destroy();
}

void TestClickerWrapper::destroyed_engine_ignores_operations()
{
    auto held_by_tab = FakeClicker::create();
    held_by_tab->destroy();
    fake::calls.clear();
    // None of these calls may throw or reach the table once the engine is gone, and a second
    // destroy has to be just as quiet. This lets a holder keep its pointer without asking first
    // whether the engine still lives.
    held_by_tab->start(120, {1}, 4);
    held_by_tab->set_bpm(90);
    held_by_tab->set_clicks({1, 2});
    held_by_tab->set_division(8);
    held_by_tab->stop();
    held_by_tab->destroy();
    QVERIFY(fake::calls.isEmpty());

    // The next creation of the class finds the object the tab still holds and gives it a new engine.
    auto made = FakeClicker::create();
    QCOMPARE(made.get(), held_by_tab.get());
    QVERIFY(held_by_tab->has_backend());
    held_by_tab->destroy();
}

void TestClickerWrapper::failed_creation_data()
{
    // The sounds column is the number of assignFloatAudio calls expected.
    QTest::addColumn<int>("failure");  // 0 no module, 1 create fails, 2 callback refused, 3 sound missing
    QTest::addColumn<bool>("backend");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<int>("sounds");
    QTest::newRow("no module") << 0 << false << "cannot load backend no native engine class" << 0;
    QTest::newRow("engine not made") << 1 << false << "cannot load backend the native engine could not be created" << 0;
    // A refused callback is reported, but the engine is kept and all three sounds are still
    // loaded, so has_backend stays true.
    QTest::newRow("callback refused") << 2 << true << "cannot load backend the beat callback was refused" << 3;
    // One missing file costs only its own strength: 1 and 3 are still loaded, which makes two
    // calls.
    QTest::newRow("a sound missing") << 3 << true << "cannot load click sound ./res/snd/wood/click_accent.wav" << 2;
}

void TestClickerWrapper::failed_creation()
{
    QFETCH(int, failure);
    QFETCH(bool, backend);
    QFETCH(QString, printed);
    QFETCH(int, sounds);
    fake::module_present = failure != 0;
    fake::create_fails = failure == 1;
    fake::callback_refused = failure == 2;
    const QString accent = QStringLiteral("res/snd/wood/click_accent.wav");
    // Moves the file for strength 2 out of the way for the creation alone.
    if (failure == 3)
        QVERIFY(QFile::rename(accent, accent + ".away"));

    // Declared before the capture so that the engine outlives the captured stretch, which then
    // covers little more than the creation.
    std::shared_ptr<FakeClicker> engine;
    StdoutCapture out;
    engine = FakeClicker::create();  // never throws
    const QString text = out.finish();
    // The file goes back before the checks below, because a failed check leaves the function at
    // once and later tests need all three sounds.
    if (failure == 3)
        QVERIFY(QFile::rename(accent + ".away", accent));

    QVERIFY2(text.contains(printed), qPrintable(text));
    QCOMPARE(engine->has_backend(), backend);
    QCOMPARE(fake::calls.filter("assignFloatAudio").size(), sounds);
    engine->start(120, {1}, 4);  // harmless either way
    engine->stop();
    engine->destroy();
}

void TestClickerWrapper::refused_value_reaches_caller()
{
    const auto engine = FakeClicker::create();
    fake::calls.clear();
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, engine->set_bpm(70000));
    // The fake setClicks accepts and logs any strength, so the empty list after this shows that
    // the wrapper turned 300 down by itself, before calling the engine.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, engine->set_clicks({1, 300}));
    QVERIFY(fake::calls.isEmpty());
    engine->destroy();
}

void TestClickerWrapper::engine_choice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<int>("expected");
    // The kinds pass through the table as int, which QtTest can store and print without further
    // declarations.
    const int pa = int(ClickEngineKind::PortAudio), legacy = int(ClickEngineKind::Legacy);
    for (const char *desktop : {"raspberry", "linux", "macos", "windows"}) {
        QTest::addRow("%s", desktop) << desktop << false << pa;
        QTest::addRow("%s asks for legacy", desktop) << desktop << true << legacy;
    }
    QTest::newRow("android") << "android" << false << int(ClickEngineKind::AAudio);
    QTest::newRow("ios") << "ios" << false << int(ClickEngineKind::Ios);
    QTest::newRow("ios asks for legacy") << "ios" << true << legacy;
    // A platform name that is not recognised gets the legacy engine even though nobody asked for
    // it.
    QTest::newRow("unknown platform") << "haiku" << false << legacy;
}

void TestClickerWrapper::engine_choice()
{
    QFETCH(QString, device);
    QFETCH(bool, legacy);
    QFETCH(int, expected);
    QCOMPARE(int(choose_click_engine(device, legacy)), expected);
}

// Each row uses a kind whose module no earlier test has looked for, since a notice appears only at
// the first search in a run.
void TestClickerWrapper::missing_module_falls_back_with_notice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notice");
    QTest::newRow("desktop") << "linux"
                             << "PortAudio Zeltoclicker"
                             << "============ no zeltoclicker_pa module ============";
    QTest::newRow("android") << "android"
                             << "AAUDIO Zeltoclicker"
                             << "============ no zeltoclicker_aaudio module ============";
    QTest::newRow("ios") << "ios"
                         << "IOS Zeltoclicker"
                         << "=========== no zeltoclicker_apple module ===========";
}

void TestClickerWrapper::missing_module_falls_back_with_notice()
{
    QFETCH(QString, device);
    QFETCH(QString, name);
    QFETCH(QString, notice);
    ClickEngineSetup setup;
    setup.device = device;
    setup.sample_name = QStringLiteral("wood");
    setup.module_folder = dir.path();  // holds no library
    StdoutCapture out;
    std::shared_ptr<ClickEngine> engine = get_best_clicker(setup);
    const QString first = out.finish();
    // The cast gives null for any other engine type, so this proves that the fallback was really
    // handed out.
    QVERIFY(std::dynamic_pointer_cast<LegacyClicker>(engine));
    const QString rule(52, '=');
    // The notice has to be the very first output, framed above and below by a rule of 52 signs;
    // the line naming the fallback may come anywhere after that.
    QVERIFY2(first.startsWith(rule + "\n" + notice + "\n" + rule + "\n"), qPrintable(first));
    QVERIFY2(first.contains(name + " unavailable, using Legacy Zeltoclicker\n"), qPrintable(first));
    engine->destroy();

    // The module is looked for once per run; the fallback serves again without a second notice.
    StdoutCapture again;
    // The same setup is used again, so a repeated search would print the notice once more. The
    // shorter line about the fallback is expected each time.
    engine = get_best_clicker(setup);
    const QString second = again.finish();
    QVERIFY2(!second.contains(notice), qPrintable(second));
    QVERIFY2(second.contains(name + " unavailable, using Legacy Zeltoclicker\n"), qPrintable(second));
    QVERIFY(std::dynamic_pointer_cast<LegacyClicker>(engine));
    engine->destroy();
}

void TestClickerWrapper::legacy_preference_needs_no_module()
{
    ClickEngineSetup setup;
    setup.device = QStringLiteral("linux");
    setup.legacy_clicker_engine = true;
    setup.module_folder = dir.path();
    StdoutCapture quiet;
    const std::shared_ptr<ClickEngine> engine = get_best_clicker(setup);
    const QString text = quiet.finish();
    // In a full run the desktop notice has been printed by an earlier test, so the word
    // "unavailable" is what would give away an attempt at the native engine here.
    QVERIFY2(!text.contains("no zeltoclicker") && !text.contains("unavailable"), qPrintable(text));
    QVERIFY(std::dynamic_pointer_cast<LegacyClicker>(engine));
    engine->destroy();
}

void TestClickerWrapper::one_live_object_per_native_kind()
{
    ClickEngineSetup setup;
    setup.module_folder = dir.path();
    StdoutCapture quiet;
    // All four pointers are held to the end, so no address can be reused and comparing them tells
    // the objects apart. The objects exist and have their names even though no module can be
    // loaded.
    const auto desktop = ZeltoClicker::create(ClickEngineKind::PortAudio, setup);
    const auto desktop_again = ZeltoClicker::create(ClickEngineKind::PortAudio, setup);
    const auto android = ZeltoClicker::create(ClickEngineKind::AAudio, setup);
    const auto ios = ZeltoClicker::create(ClickEngineKind::Ios, setup);
    quiet.finish();
    QCOMPARE(desktop_again.get(), desktop.get());
    QVERIFY(android.get() != desktop.get() && ios.get() != desktop.get() && ios.get() != android.get());
    QCOMPARE(desktop->name(), QStringLiteral("PortAudio Zeltoclicker"));
    QCOMPARE(android->name(), QStringLiteral("AAUDIO Zeltoclicker"));
    QCOMPARE(ios->name(), QStringLiteral("IOS Zeltoclicker"));
    // Legacy is no native kind, so create refuses it with an exception and returns no object.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ZeltoClicker::create(ClickEngineKind::Legacy, setup));
}

QTEST_MAIN(TestClickerWrapper)
#include "tst_clicker_wrapper.moc"
