// Runs the metronome tab's test classes, each on a fresh application and store.

#include "tst_metronome.h"

#include "tests/appcode/queries/store_testing.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
class FixtureApp : public MainApp
{
public:
    explicit FixtureApp(bool debug) : MainApp(debug) { _init_colors(); }
};
}  // namespace

MetronomeFixture::MetronomeFixture(bool debug)
    : dir(std::make_unique<QTemporaryDir>()), engine(std::make_shared<RecordingEngine>())
{
    store_testing::start_store(dir->path());
    app = std::make_unique<FixtureApp>(debug);
    app->clicker_host().use_engine(engine);
}

MetronomeFixture::~MetronomeFixture()
{
    app.reset();
}

// Runs every class; a first argument naming one class (e.g. TestMetronomeView) runs that one only,
// with the remaining arguments.
int main(int argc, char **argv)
{
    QGuiApplication qt_app(argc, argv);
    TestMetronomeTab tab;
    TestSettingFields fields;
    TestTempoDial dial;
    TestTapTempo taps;
    TestFavorites favorites;
    TestTraining training;
    TestMetronomeView view;
    const QList<QObject *> classes{&tab, &fields, &dial, &taps, &favorites, &training, &view};

    QList<char *> args(argv, argv + argc);
    QByteArray only;
    if (args.size() > 1 && QByteArray(args[1]).startsWith("Test")) {
        only = args.takeAt(1);
    }
    int failed = 0;
    for (QObject *test_class : classes)
        if (only.isEmpty() || only == test_class->metaObject()->className())
            failed += QTest::qExec(test_class, int(args.size()), args.data());
    return failed;
}
