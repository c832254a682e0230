#include "appcode/utils/file_tools.h"
#include "main_app.h"

#include "support/stdout_capture.h"

#include <QtTest>

#include <zlib.h>

class TestFileTools : public QObject
{
    Q_OBJECT
private slots:
    void temp_dirs_are_new_and_private();
    void clean_temp_dir_data();
    void clean_temp_dir();
    void image_lands_inside_the_folder_data();
    void image_lands_inside_the_folder();
    void existing_image_is_kept();
    void bad_image_text_creates_nothing_data();
    void bad_image_text_creates_nothing();
    void file_reads();
    void compressed_form_round_trip_data();
    void compressed_form_round_trip();
    void compressed_form_is_plain_zlib();
    void broken_compressed_input_fails();
};

void TestFileTools::temp_dirs_are_new_and_private()
{
    const QString first = prepare_temp_dir();
    const QString second = prepare_temp_dir();
    QVERIFY(first != second);
    for (const QString &dir : {first, second}) {
        const QFileInfo info(dir);
        QVERIFY(info.isDir() && info.isAbsolute());
        QVERIFY(info.fileName().startsWith("zeltamar_") && info.fileName().size() > 9);
        QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QCOMPARE(int(info.permissions() & 0x0777),
                 int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
        ::clean_temp_dir(dir);
        QVERIFY(!QFileInfo::exists(dir));
    }
}

void TestFileTools::clean_temp_dir_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty path") << "empty";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder with files and subfolders") << "full";
}

void TestFileTools::clean_temp_dir()
{
    QFETCH(QString, kind);
    QTemporaryDir outer;
    QString folder;
    if (kind == "missing")
        folder = outer.filePath("gone");
    if (kind == "full") {
        folder = outer.filePath("zeltamar_x");
        QVERIFY(QDir().mkpath(folder + "/sub/deeper"));
        QFile f(folder + "/sub/deeper/a.png");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    MainApp app(true);
    StdoutCapture out;
    ::clean_temp_dir(folder);
    const QString written = out.finish();
    if (kind == "full") {
        QCOMPARE(written, "cleaning cache\nTemporary directory and all its contents removed: " + folder + "\n");
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(outer.path()));
    } else {
        QCOMPARE(written, QString("cleaning cache\n"));
    }
}

void TestFileTools::image_lands_inside_the_folder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "x" << "png" << "x.png";
    QTest::newRow("slash in name") << "../a" << "png" << ".._a.png";
    QTest::newRow("backslash in name") << "..\\..\\a" << "png" << ".._.._a.png";
    QTest::newRow("separators in extension") << "logo" << "/../../evil" << "logo._.._.._evil";
    QTest::newRow("absolute name") << "/etc/passwd" << "x" << "_etc_passwd.x";
}

void TestFileTools::image_lands_inside_the_folder()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, file);
    QTemporaryDir outer;
    const QString folder = outer.filePath("tmp");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray image("\x89PNG\r\n\x1a\n\x00\x01\xff", 11);
    const QString path = base64_image_to_temp_file(name, QString::fromLatin1(image.toBase64()), extension, folder);
    QCOMPARE(path, folder + "/" + file);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"tmp"});
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), image);
}

void TestFileTools::existing_image_is_kept()
{
    QTemporaryDir dir;
    const QString first = base64_image_to_temp_file("p", "Zmlyc3Q=", "png", dir.path());      // "first"
    const QString again = base64_image_to_temp_file("p", "c2Vjb25k", "png", dir.path());      // "second"
    const QString broken = base64_image_to_temp_file("p", QString::fromUtf8("§§§"), "png", dir.path());
    QCOMPARE(again, first);
    QCOMPARE(broken, first);
    QFile f(first);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first"));

    // Line breaks and blanks in the text are skipped.
    const QString wrapped = base64_image_to_temp_file("w", "Zmly\nc3Q=\r\n", "png", dir.path());
    QFile w(wrapped);
    QVERIFY(w.open(QIODevice::ReadOnly));
    QCOMPARE(w.readAll(), QByteArray("first"));
}

void TestFileTools::bad_image_text_creates_nothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("outside ASCII") << QString::fromUtf8("Zmly\xC3\xA9" "c3Q=");
    QTest::newRow("incomplete last group") << "Zmlyc3";
}

void TestFileTools::bad_image_text_creates_nothing()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, base64_image_to_temp_file("p", text, "png", dir.path()));
    QVERIFY(QDir(dir.path()).isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             base64_image_to_temp_file("p", "Zmlyc3Q=", "png", dir.filePath("missing")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, base64_image_to_temp_file("p", "Zmlyc3Q=", "png", QString()));
}

void TestFileTools::file_reads()
{
    QCOMPARE(get_file_by_path(QString()), std::nullopt);
    QCOMPARE(file_to_base64(QString()), std::nullopt);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, get_file_by_path(dir.filePath("none.png")));

    const QByteArray bytes("\x00\xfa\xfb\xfc", 4);
    for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("a.zzqq")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QCOMPARE(get_file_by_path(dir.filePath("a.png")), std::optional<QByteArray>(bytes));
    QCOMPARE(file_to_base64(dir.filePath("a.png")), std::optional<QString>("data:image/png;base64,APr7/A=="));
    QCOMPARE(file_to_base64(dir.filePath("a.zzqq")),
             std::optional<QString>("data:application/octet-stream;base64,APr7/A=="));
}

void TestFileTools::compressed_form_round_trip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << "iVBORw0KGgo=";
    QTest::newRow("non-ASCII") << QString::fromUtf8("zażółć gęślą jaźń \xF0\x9F\x8E\xB5");
    QTest::newRow("large, well compressible") << QString(3'000'000, 'A');  // inflates far past one buffer
}

void TestFileTools::compressed_form_round_trip()
{
    QFETCH(QString, text);
    QCOMPARE(decompress_base64(compress_base64(text)), text);
    QVERIFY(compress_base64(QString()).isEmpty());
    QCOMPARE(decompress_base64(QByteArray()), QString());
}

void TestFileTools::compressed_form_is_plain_zlib()
{
    const QString text = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4");
    const QByteArray stored = compress_base64(text);
    // What zlib itself makes at its default level, with no length prefix in front.
    const QByteArray input = text.toUtf8();
    uLongf size = compressBound(uLong(input.size()));
    QByteArray expected(qsizetype(size), '\0');
    QCOMPARE(compress2(reinterpret_cast<Bytef *>(expected.data()), &size,
                       reinterpret_cast<const Bytef *>(input.constData()), uLong(input.size()), Z_DEFAULT_COMPRESSION),
             Z_OK);
    expected.resize(qsizetype(size));
    QCOMPARE(stored, expected);
    QCOMPARE(quint8(stored.at(0)), quint8(0x78));
}

void TestFileTools::broken_compressed_input_fails()
{
    const QByteArray good = compress_base64(QStringLiteral("hello hello hello"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(QByteArray("not zlib at all")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(good.left(good.size() - 3)));

    // A valid stream whose content is not UTF-8.
    const QByteArray latin1("\xff\xfe caf\xe9");
    uLongf size = compressBound(uLong(latin1.size()));
    QByteArray stream(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &size, reinterpret_cast<const Bytef *>(latin1.constData()),
              uLong(latin1.size()), Z_DEFAULT_COMPRESSION);
    stream.resize(qsizetype(size));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(stream));
}

QTEST_GUILESS_MAIN(TestFileTools)
#include "tst_file_tools.moc"
