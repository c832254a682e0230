/*
 * Exercises the small shared helpers: debug output, dot colours, list swapping, text shortening,
 * platform glyphs, marker files and store addresses. The output tests create a MainApp, whose flag
 * decides whether debug_print() writes, and read the result back through a capture of standard
 * output. One of them floods a stalled output from a second thread and accounts for each line
 * afterwards. The remaining tests call a helper directly and compare its result, including the
 * exceptions for bad indexes, keys and paths.
 */
#include "appcode/utils/misc.h"
#include "main_app.h"

#include "support/stdout_capture.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// Brings _init_colors into the public part so the test can call it, and takes over the
// constructors of MainApp.
class PaletteApp : public MainApp
{
public:
    using MainApp::_init_colors;
    using MainApp::MainApp;
};
}  // namespace

class TestMisc : public QObject
{
    Q_OBJECT
private slots:
    void debug_print_writes_only_in_debug_mode();
    void lines_never_wait_for_a_stalled_output();
    void dot_colour_by_flag_or_key();
    void swap_list_elements_swaps_in_place();
    void truncate_text_data();
    void truncate_text();
    void platform_icon_data();
    void platform_icon();
    void keeper_file_set_get_and_clear();
    void store_pages();
};

void TestMisc::debug_print_writes_only_in_debug_mode()
{
    {
        // No MainApp exists in this block, and debug_print() must then stay silent instead of
        // failing.
        StdoutCapture out;
        debug_print("no application yet");
        QCOMPARE(out.finish(), QString());
    }
    {
        // Arguments are joined by single spaces, a call without arguments gives an empty line, and
        // true is written as True.
        MainApp app(true);
        StdoutCapture out;
        debug_print("pc lang:", "de");
        debug_print();
        debug_print("count", 3, true);
        QCOMPARE(out.finish(), QString("pc lang: de\n\ncount 3 True\n"));
    }
    {
        MainApp app(false);
        StdoutCapture out;
        debug_print("pc lang:", "de");
        // print_line() does not depend on the debug flag, so its line is the one that appears.
        print_line("always");
        QCOMPARE(out.finish(), QString("always\n"));
    }
}

void TestMisc::lines_never_wait_for_a_stalled_output()
{
    MainApp app(true);
    constexpr int lines = 200000;  // over two megabytes, far more than a pipe or the log holds
    StalledStdout out(std::chrono::minutes(2));
    // Written by the caller thread and polled by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread caller([&] {
        for (int i = 0; i < lines; ++i)
            debug_print("line", i);
        done = true;
    });
    // Waits with a limit instead of joining at once, so that a blocked caller shows up as a
    // failure after 20 seconds and not as a hang.
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, 20000);
    // Must come before join(): a caller that is stuck on the output could not finish until it is
    // read again.
    out.release();
    caller.join();
    // Lets the backlog and its note go out first, so that "after" becomes a separate, last line.
    app_log::flush();
    debug_print("after");  // once the output reads again, lines flow again
    const QByteArray written = out.finish();
    // Checked this late on purpose. A failing check returns from the function, and leaving with
    // the thread unjoined would end the whole program.
    QVERIFY2(returned, "a caller waited for standard output");

    // What was written is a run of the lines in order, then a note of how many did not fit, then
    // the later line: none lost unsaid.
    QList<QByteArray> got = written.split('\n');
    // The output ends with a line break, so splitting leaves an empty piece at the end. The list
    // is then taken apart from the back: later line, note, numbered lines.
    QCOMPARE(got.takeLast(), QByteArray());
    QCOMPARE(got.takeLast(), QByteArray("after"));
    const QByteArray note = got.takeLast();
    const QRegularExpressionMatch dropped =
        QRegularExpression(QStringLiteral("^\\((\\d+) lines not written: standard output was too slow\\)$"))
            .match(QString::fromUtf8(note));
    QVERIFY2(dropped.hasMatch(), note.constData());
    QVERIFY(!got.isEmpty());
    for (qsizetype i = 0; i < got.size(); ++i)
        QCOMPARE(got[i], "line " + QByteArray::number(i));
    // Written and dropped lines must add up: with 5000 written, the note has to say 195000.
    QCOMPARE(got.size() + dropped.captured(1).toInt(), lines);
}

void TestMisc::dot_colour_by_flag_or_key()
{
    PaletteApp app(false);
    app._init_colors();
    const QVariantMap &pallet = app.color_pallet();
    // The flag is another way to give the key: true stands for light and false for dark.
    QCOMPARE(get_flashing_dot_color(2, "light", pallet), get_flashing_dot_color(2, true, pallet));
    QCOMPARE(get_flashing_dot_color(2, true, pallet), QColor::fromRgbF(1, 171 / 255.0f, 0, 1));
    QCOMPARE(get_flashing_dot_color(0, false, pallet), QColor("#000000"));
    QCOMPARE(get_flashing_dot_color(3, "dark", pallet), QColor("#8F4D4F"));
    // Index 3 works above and 4 throws, so there are four dots, counted from 0. An unknown key and
    // an empty palette throw the same exception.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, get_flashing_dot_color(4, true, pallet));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, get_flashing_dot_color(1, "bright", pallet));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, get_flashing_dot_color(1, true, QVariantMap{}));
}

void TestMisc::swap_list_elements_swaps_in_place()
{
    QList<int> items{1, 2, 3};
    QList<int> &result = swap_list_elements(items, 0, 2);
    // Comparing addresses shows that the caller's own list comes back, not a copy.
    QCOMPARE(&result, &items);
    QCOMPARE(items, (QList<int>{3, 2, 1}));
    swap_list_elements(items, 1, 1);
    QCOMPARE(items, (QList<int>{3, 2, 1}));
    // Index 3 is one past the end. The exception must come before anything is moved, which the
    // unchanged list confirms.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, swap_list_elements(items, 0, 3));
    QCOMPARE(items, (QList<int>{3, 2, 1}));
}

void TestMisc::truncate_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    const QString sixty(60, 'a');
    // A length of 0 selects the default limit of 60, so the 61st character gives way to the dots.
    QTest::newRow("61 without limit") << sixty + "b" << 0 << sixty + "...";
    QTest::newRow("exactly 60") << sixty << 0 << sixty;
    QTest::newRow("limit 3") << "abcdef" << 3 << "abc...";
    QTest::newRow("short") << "abc" << 3 << "abc";
    // The emoji takes two UTF-16 units but counts as one, so a limit of 3 keeps a, b and the
    // emoji. The literal is split because c and d are hex digits and would be read as part of the
    // escape before them.
    QTest::newRow("emoji counts once") << QString::fromUtf8("ab\xF0\x9F\x8E\xB5"
                                                            "cd")
                                       << 3 << QString::fromUtf8("ab\xF0\x9F\x8E\xB5...");
    // A negative limit cuts that many characters off the end, and never reads past the text.
    QTest::newRow("negative drops from the end") << "abcdef" << -2 << "abcd...";
    // Nothing is left to keep, but the dots still show that text was cut.
    QTest::newRow("negative as long as the text") << "ab" << -2 << "...";
    QTest::newRow("negative beyond the text") << "abc" << -7 << "...";
    // Five characters less two leaves three, the last being the emoji. Counting UTF-16 units gives
    // the same cut here: six less two is four.
    QTest::newRow("negative keeps an emoji whole") << QString::fromUtf8("ab\xF0\x9F\x8E\xB5"
                                                                        "cd")
                                                   << -2 << QString::fromUtf8("ab\xF0\x9F\x8E\xB5...");
    QTest::newRow("negative on empty text") << "" << -1 << "...";
}

void TestMisc::truncate_text()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(::truncate_text(text, length), expected);
}

void TestMisc::platform_icon_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("linux") << "linux" << QString(QChar(0xF17C));
    QTest::newRow("android") << "android" << QString(QChar(0xF17B));
    QTest::newRow("ios") << "ios" << QString(QChar(0xF179));
    QTest::newRow("windows") << "windows" << QString(QChar(0xF17A));
    QTest::newRow("raspberry") << "raspberry" << QString(QChar(0x0F01));
    // A plain x is the answer for a device without a glyph of its own.
    QTest::newRow("macos has none") << "macos"
                                    << "x";
}

void TestMisc::platform_icon()
{
    QFETCH(QString, device);
    QFETCH(QString, glyph);
    QCOMPARE(get_platform_icon(device), glyph);
}

void TestMisc::keeper_file_set_get_and_clear()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("keeper");
    // "get" answers with a value even when the file is missing, while "set" returns nothing.
    QCOMPARE(keeper_handler(marker, "get"), std::optional<bool>(false));
    QCOMPARE(keeper_handler(marker, "set", false), std::nullopt);  // missing: nothing to do
    QVERIFY(!QFileInfo::exists(marker));

    keeper_handler(marker, "set", true);
    // The second call meets an existing file and must neither fail nor add to it.
    keeper_handler(marker, "set", true);
    QCOMPARE(QFileInfo(marker).size(), 0);
    QCOMPARE(keeper_handler(marker, "get"), std::optional<bool>(true));

    {
        QFile f(marker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    {
        // Setting the time needs an open file, and Append opens it without emptying it. The block
        // above has closed its handle by now, so its write cannot renew the time afterwards.
        QFile f(marker);
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    keeper_handler(marker, "set", true);
    QCOMPARE(QFileInfo(marker).size(), 4);  // content untouched, time renewed
    // One minute of tolerance is ample, since the old time lies two days back.
    QVERIFY(QFileInfo(marker).lastModified() > QDateTime::currentDateTime().addSecs(-60));

    // An unknown command leaves the file alone, even with true passed along.
    QCOMPARE(keeper_handler(marker, "other", true), std::nullopt);
    QVERIFY(QFileInfo::exists(marker));
    // Without a value, "set" acts as with false and removes the file.
    keeper_handler(marker, "set");
    QVERIFY(!QFileInfo::exists(marker));

    // The parent directory does not exist, so the file cannot be created, and this is reported by
    // an exception.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, keeper_handler(dir.filePath("missing/keeper"), "set", true));
}

void TestMisc::store_pages()
{
    const QUrl android = play_store_url();
    QCOMPARE(android.path(), QString("/store/apps/details"));
    QVERIFY(!QUrlQuery(android).queryItemValue("id").isEmpty());
    const QUrl ios = appstore_url();
    QVERIFY(ios.path().startsWith("/app/id"));
    bool numeric = false;
    // "/app/id" has seven characters, so the number starts at position 7. An empty rest would fail
    // the conversion too.
    ios.path().mid(7).toLongLong(&numeric);
    QVERIFY(numeric);
}

// QColor is a plain value type, so the colour test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMisc)
#include "tst_misc.moc"
