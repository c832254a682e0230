/*
 * Checks the start-up decisions: which device the program runs on, what window that device gets,
 * whether debug is on, and whether an OpenGL renderer works in software. Each test slot has a
 * partner ending in _data that fills a table; Qt Test runs the partner first, then the test once
 * for each row. The inputs come from the rows and not from the machine, so every platform's case
 * can be checked on any of them.
 */
#include "entry.h"

#include <QtTest>

class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    void decide_device_data();
    void decide_device();
    void debug_flag_data();
    void debug_flag();
    void software_opengl_data();
    void software_opengl();
};

// Together the rows fix an order of precedence: the Android flag, then KIVY_BUILD, then the host
// name, then the system name, with linux for whatever is left.
void TestEntry::decide_device_data()
{
    // A QVariant, because a plain string column could not tell an unset variable from one set to
    // empty text.
    QTest::addColumn<QVariant>("kivy_build");  // invalid: unset
    QTest::addColumn<bool>("android");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    const QVariant unset;
    QTest::newRow("plain linux") << unset << false << "studio"
                                 << "linux"
                                 << "linux";
    QTest::newRow("ios") << QVariant("ios") << false << "studio"
                         << "darwin"
                         << "ios";
    // The value is matched with its case; in capitals it is passed over and the system name
    // decides.
    QTest::newRow("IOS in capitals is no ios") << QVariant("IOS") << false << "studio"
                                               << "linux"
                                               << "linux";
    // Both marks are present, so this row fails if the two checks change places.
    QTest::newRow("android wins over ios") << QVariant("ios") << true << "studio"
                                           << "linux"
                                           << "android";
    QTest::newRow("android with empty value") << unset << true << "studio"
                                              << "linux"
                                              << "android";
    QTest::newRow("empty KIVY_BUILD") << QVariant("") << false << "studio"
                                      << "linux"
                                      << "linux";
    // Differs from the plain linux row only in the host name, so the name alone must make the
    // difference.
    QTest::newRow("raspberry host") << unset << false << "zeltamar-stage"
                                    << "linux"
                                    << "raspberry";
    // By itself this system name gives macos, as a later row shows; the host name must be looked
    // at first.
    QTest::newRow("raspberry wins over darwin") << unset << false << "zeltamar"
                                                << "Darwin"
                                                << "raspberry";
    QTest::newRow("capital host is no raspberry") << unset << false << "Zeltamar1"
                                                  << "linux"
                                                  << "linux";
    // Both spellings of this name must give macos. It also contains "win", so a loose search for
    // that in the Windows check would catch it.
    QTest::newRow("Darwin") << unset << false << "mac"
                            << "Darwin"
                            << "macos";
    QTest::newRow("darwin") << unset << false << "mac"
                            << "darwin"
                            << "macos";
    QTest::newRow("Windows") << unset << false << "pc"
                             << "Windows"
                             << "windows";
    QTest::newRow("winnt") << unset << false << "pc"
                           << "winnt"
                           << "windows";
    // Holds both "WIN" and "NT", yet must not count as Windows: matching parts of the name
    // regardless of case would break this row.
    QTest::newRow("CYGWIN is linux") << unset << false << "pc"
                                     << "CYGWIN_NT-10.0"
                                     << "linux";
    QTest::newRow("FreeBSD is linux") << unset << false << "pc"
                                      << "FreeBSD"
                                      << "linux";
    QTest::newRow("empty system name") << unset << false << ""
                                       << ""
                                       << "linux";
}

// Tests two steps in a row: inputs to device, then device to window. The second starts from the
// expected name, and QCOMPARE leaves the function on a mismatch, so the window is checked only
// once the device is right.
void TestEntry::decide_device()
{
    QFETCH(QVariant, kivy_build);
    QFETCH(bool, android);
    QFETCH(QString, host);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    entry::PlatformInputs in;
    // An unset value leaves the field untouched. Calling toString on an invalid QVariant would
    // give empty text and blur the two cases.
    if (kivy_build.isValid())
        in.kivy_build = kivy_build.toString();
    in.android_entrypoint = android;
    in.host_name = host;
    in.system_name = system;
    QCOMPARE(entry::decide_device(in), expected);

    const entry::WindowSetup w = entry::window_setup_for(expected);
    // On the phones neither a window size nor a change of working folder is asked for.
    if (expected == "android" || expected == "ios") {
        QVERIFY(!w.size_set);
        QVERIFY(!w.change_working_dir);
    } else if (expected == "raspberry") {
        QCOMPARE(QSize(w.width, w.height), QSize(480, 320));
        QVERIFY(w.full_screen && w.hide_cursor && w.virtual_keyboard);
        // Zero here means that no minimum is set for the full-screen unit.
        QCOMPARE(w.minimum_width, 0);
    } else {
        // Linux, macOS and Windows share this branch. The minimum equals the starting size, so the
        // window may grow but not shrink below it.
        QCOMPARE(QSize(w.width, w.height), QSize(800, 360));
        QCOMPARE(QSize(w.minimum_width, w.minimum_height), QSize(800, 360));
        QVERIFY(!w.full_screen && w.mouse_multitouch_off && w.change_working_dir);
    }
}

// Only the exact text "1" turns debug on; "01" is equal as a number and still counts as off, so
// the value must be compared as text.
void TestEntry::debug_flag_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("unset") << QVariant() << false;
    QTest::newRow("1") << QVariant("1") << true;
    QTest::newRow("true") << QVariant("true") << false;
    QTest::newRow("01") << QVariant("01") << false;
    QTest::newRow("empty") << QVariant("") << false;
}

void TestEntry::debug_flag()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    // The optional carries the difference between unset and empty into the call, though both must
    // come out as off.
    QCOMPARE(entry::debug_flag(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt), expected);
    const QString banner = entry::debug_banner();
    QCOMPARE(banner.count('\n'), 5);
    // The space before the line break is part of the expected text, and the leading break means
    // the words start a line of their own after the first.
    QVERIFY(banner.contains("\nDEBUG MODE ON \n"));
}

void TestEntry::software_opengl_data()
{
    // GL_RENDERER as the drivers give it.
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("classic swrast") << "Software Rasterizer" << true;
    QTest::newRow("xlib driver") << "Mesa X11" << true;
    // The software renderer's name stands inside the brackets of another driver's, so looking only
    // at the start of the text would miss it.
    QTest::newRow("zink over lavapipe") << "zink (llvmpipe (LLVM 15.0.6, 256 bits))" << true;
    QTest::newRow("SwiftShader") << "Google SwiftShader" << true;
    QTest::newRow("Windows without driver") << "GDI Generic" << true;
    QTest::newRow("WARP") << "D3D12 (Microsoft Basic Render Driver)" << true;
    QTest::newRow("macOS without GPU") << "Apple Software Renderer" << true;
    QTest::newRow("Raspberry Pi 4") << "V3D 4.2" << false;
    QTest::newRow("Raspberry Pi 3") << "VC4 V3D 2.1" << false;
    QTest::newRow("Intel on Mesa") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
    // Hardware drivers may name LLVM too, as here and in the next row, so "LLVM" alone must not
    // count as a sign of software drawing.
    QTest::newRow("AMD, built with LLVM") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << false;
    QTest::newRow("VMware, built with LLVM") << "SVGA3D; build: RELEASE;  LLVM;" << false;
    QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2" << false;
    QTest::newRow("Mali") << "Mali-G52" << false;
    // With no name to go by, the answer is hardware.
    QTest::newRow("unknown") << "" << false;
}

void TestEntry::software_opengl()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(entry::is_software_opengl(renderer), software);
}

// Runs on a core application without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
