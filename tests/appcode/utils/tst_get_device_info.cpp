/*
 * Checks the device queries on a desktop and on Android without needing either environment.
 * Language tests put locale variables or a fake bridge in place, call get_device_language(), and
 * compare both the returned code and the lines captured from standard output. The environment and
 * the installed bridge belong to the whole process, so init() records the variables and cleanup()
 * restores them and removes the bridge. MainApp is created in debug mode before the call, because
 * the checked lines are debug output.
 */
#include "appcode/utils/android_bridge.h"
#include "appcode/utils/get_device_info.h"
#include "main_app.h"

#include "support/stdout_capture.h"

#include <QtTest>

namespace {
// Stands in for the Android platform, which this machine cannot run.
class FakeAndroid : public AndroidBridge
{
public:
    QString language;
    // Differs from the desktop result of 1.0, so a matching density proves that the value came
    // through the bridge.
    double density = 2.625;
    void hide_system_bars() override {}
    QString default_locale_language() override { return language; }
    double display_density() override { return density; }
};

// The order matters: the language test pairs these names by index with its values array.
const char *const locale_variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
}  // namespace

class TestDeviceInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void desktop_language_from_the_locale_data();
    void desktop_language_from_the_locale();
    void android_language_data();
    void android_language();
    void density_and_name();

private:
    // Values as they were before the current test. A null value means the variable was not set,
    // which is different from set but empty.
    QHash<QByteArray, QByteArray> saved_;
};

void TestDeviceInfo::init()
{
    // Runs before each data row as well. insert() replaces the earlier value for a key, so the
    // hash does not grow from row to row.
    for (const char *variable : locale_variables)
        saved_.insert(variable, qgetenv(variable));
}

void TestDeviceInfo::cleanup()
{
    // A variable that was absent has to be removed again; writing its null value back would leave
    // it set to an empty string.
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
        if (it.value().isNull())
            qunsetenv(it.key());
        else
            qputenv(it.key(), it.value());
    // The fakes are locals of the test functions, so the global pointer must not be kept into the
    // next test.
    set_android_bridge(nullptr);
}

void TestDeviceInfo::desktop_language_from_the_locale_data()
{
    QTest::addColumn<QString>("lc_all");
    QTest::addColumn<QString>("lc_messages");
    QTest::addColumn<QString>("lang");
    // Kept apart from the expected result because the two can differ: fr_FR.UTF-8 is read as fr
    // and logged as FR, yet the function returns EN.
    QTest::addColumn<QString>("read");  // the code as read from the locale
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fallback");  // the fixed notice on standard output
    QTest::newRow("pl_PL") << ""
                           << ""
                           << "pl_PL.UTF-8"
                           << "pl"
                           << "PL" << false;
    QTest::newRow("de_DE@euro") << ""
                                << ""
                                << "de_DE@euro"
                                << "de"
                                << "DE" << false;
    QTest::newRow("bare de") << ""
                             << ""
                             << "de"
                             << "de"
                             << "DE" << false;
    // Here a language was found but is not supported, so the notice is expected.
    QTest::newRow("fr_FR falls back") << ""
                                      << ""
                                      << "fr_FR.UTF-8"
                                      << "fr"
                                      << "EN" << true;
    // C and POSIX name no language, so en is the starting value. EN is then a normal result and
    // the fallback notice must stay away.
    QTest::newRow("C has no language") << ""
                                       << ""
                                       << "C"
                                       << "en"
                                       << "EN" << false;
    QTest::newRow("POSIX has no language") << ""
                                           << ""
                                           << "POSIX"
                                           << "en"
                                           << "EN" << false;
    QTest::newRow("C.UTF-8 has no language") << ""
                                             << ""
                                             << "C.UTF-8"
                                             << "en"
                                             << "EN" << false;
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << "en"
                                 << "EN" << false;
    // Three different languages make the winner visible. de_AT also shows that the region is
    // dropped: AT plays no part in DE.
    QTest::newRow("LC_ALL wins") << "de_AT"
                                 << "pl_PL"
                                 << "fr_FR"
                                 << "de"
                                 << "DE" << false;
    QTest::newRow("LC_MESSAGES over LANG") << ""
                                           << "pl_PL"
                                           << "de_DE"
                                           << "pl"
                                           << "PL" << false;
}

void TestDeviceInfo::desktop_language_from_the_locale()
{
    QFETCH(QString, lc_all);
    QFETCH(QString, lc_messages);
    QFETCH(QString, lang);
    QFETCH(QString, read);
    QFETCH(QString, expected);
    QFETCH(bool, fallback);
    const QString values[] = {lc_all, lc_messages, lang};
    // An empty cell stands for a variable that is not set, so it is removed instead of being set
    // to an empty string.
    for (int i = 0; i < 3; ++i)
        if (values[i].isEmpty())
            qunsetenv(locale_variables[i]);
        else
            qputenv(locale_variables[i], values[i].toUtf8());

    MainApp app(true);
    StdoutCapture out;
    QCOMPARE(get_device_language(), expected);
    const QStringList lines = out.finish().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
    const int at = lines.indexOf("pc lang: " + read);
    QVERIFY2(at >= 0, qPrintable(lines.join('|')));
    // The upper-cased code must follow directly. value() gives an empty string past the end, so a
    // missing line fails the comparison instead of stopping the program.
    QCOMPARE(lines.value(at + 1), read.toUpper());
    QCOMPARE(lines.contains("not supported language, fallback to default"), fallback);
}

void TestDeviceInfo::android_language_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("de") << "de"
                        << "DE";
    QTest::newRow("en") << "en"
                        << "EN";
    QTest::newRow("unsupported") << "fr"
                                 << "EN";
}

void TestDeviceInfo::android_language()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    FakeAndroid android;
    android.language = language;
    // With a bridge installed the language comes from the fake, whatever the locale variables of
    // this machine say.
    set_android_bridge(&android);
    MainApp app(true);
    StdoutCapture out;
    QCOMPARE(get_device_language(), expected);
    // The two lines must come first, but what follows is left open. For fr they are "android lang:
    // fr" and "FR", although the result is EN.
    QVERIFY(out.finish().startsWith("android lang: " + language + "\n" + language.toUpper() + "\n"));
}

void TestDeviceInfo::density_and_name()
{
    // No bridge is installed at this point, so these are the desktop answers: a density of 1.0 and
    // a name that includes the host.
    QCOMPARE(get_screen_density(), 1.0);
    QCOMPARE(get_device_name(), "linux " + QSysInfo::machineHostName());

    FakeAndroid android;
    set_android_bridge(&android);
    QCOMPARE(get_screen_density(), 2.625);
    QCOMPARE(get_device_name(), QString("android"));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_get_device_info.moc"
