/*
 * Checks the temporary-folder, image-writing, file-reading and compression functions through their
 * effects on real folders and byte streams. The executable has two roles: normally `main` runs the
 * Qt Test slots, but with the hold switch it becomes a child process that keeps a temporary folder
 * until it is killed. The tests about ended runs start that child from this same program, read the
 * folder name from its output, then kill it and look at what the removal leaves. Most tests that
 * write files work in their own `QTemporaryDir`, so a folder listing shows at once whether
 * something stray was created.
 */
#include "appcode/utils/file_tools.h"
#include "main_app.h"

#include "support/stdout_capture.h"

#include <QtTest>

#include <array>
#include <cstdio>

#include <unistd.h>
#include <zlib.h>

namespace {

// The test program started with this switch is a stand-in run: it makes its temporary folder,
// puts an image in it, names the folder on standard output and waits until it is killed.
const char hold_temp_dir_switch[] = "--hold-temp-dir";

// Never returns; the int result only lets `main` return the call. No QCoreApplication exists in
// this role.
int hold_temp_dir()
{
    const QString folder = prepare_temp_dir();
    // Written before the folder name is printed, so a parent that has read the name can rely on
    // partner.png being there.
    base64_image_to_temp_file("partner", "Zmlyc3Q=", "png", folder);
    std::printf("%s\n", folder.toUtf8().constData());
    // Output to a pipe is held back until the buffer fills or the program exits, and this one does
    // neither. Without the flush the parent would wait out its timeout and get no name.
    std::fflush(stdout);
    // `pause` returns after a handled signal, hence the loop.
    for (;;)
        ::pause();
}

// A stand-in run whose temporary folder lies in `location`; killed at the latest when it goes.
class StandInRun
{
public:
    // Blocks until the child has printed its folder. If the child can't start or prints nothing in
    // time, `folder_` stays empty and no error is raised, so tests check the folder before relying
    // on it.
    explicit StandInRun(const QString &location)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", location);  // where QDir::tempPath() points in the child
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), {hold_temp_dir_switch});
        if (process_.waitForStarted(30000)) {
            // Output may arrive in pieces, so this goes on until a whole line is there, or a wait
            // fails because of a timeout or the child's end. The 30 seconds apply to each wait,
            // not to the loop.
            while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
            }
            folder_ = QString::fromUtf8(process_.readLine()).trimmed();
        }
    }
    ~StandInRun() { kill(); }
    StandInRun(const StandInRun &) = delete;
    StandInRun &operator=(const StandInRun &) = delete;

    QString folder() const { return folder_; }
    // As the system ends a program: no clean-up of its own runs.
    void kill()
    {
        // Lets the destructor call this again after a test has already killed the child.
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        // Callers look for ended runs right after this returns, so the child must really be gone
        // by then.
        process_.waitForFinished(30000);
    }

private:
    QProcess process_;
    QString folder_;
};

// A zlib stream of `size` copies of one byte, made without holding them all.
QByteArray deflate_repeated(char byte, qsizetype size)
{
    z_stream stream{};
    // Run-length matching: quick on runs of one byte, and as small as deflate gets.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_RLE);
    // One 1 MiB block is fed again and again, so even a 1 GiB input costs only this block and the
    // compressed output.
    const QByteArray chunk(1 << 20, byte);
    std::array<char, 1 << 16> buffer;
    QByteArray out;
    qsizetype left = size;
    int flush = Z_NO_FLUSH;
    do {
        // Refills only once zlib has used up the last block, and not after the final one. For 2.5
        // MiB the blocks are 1, 1 and 0.5 MiB; the third brings `left` to 0 and switches to
        // Z_FINISH, which must then stay set.
        if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
            const qsizetype take = std::min<qsizetype>(left, chunk.size());
            // The cast is there because `next_in` takes a non-const pointer by default; deflate
            // only reads from it.
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
            stream.avail_in = uInt(take);
            left -= take;
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        }
        // A completely filled buffer may mean that more output is pending, so the loop goes round
        // again after Z_FINISH until a pass leaves space.
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        deflate(&stream, flush);
        out.append(buffer.data(), qsizetype(buffer.size() - stream.avail_out));
    } while (flush != Z_FINISH || stream.avail_out == 0);
    deflateEnd(&stream);
    return out;
}

// Lists hidden entries too, and System brings in dangling links. QDir sorts by name by default, so
// callers can compare the result with a fixed list.
QStringList names_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// Qt Test runs the private slots in order, and a slot ending in `_data` supplies the rows for the
// slot it is named after. Calls to the free function `clean_temp_dir` need the leading `::`, as
// the member of the same name would hide it.
class TestFileTools : public QObject
{
    Q_OBJECT
private slots:
    void temp_dirs_are_new_and_private();
    void folders_of_ended_runs_are_removed();
    void other_users_folders_stay();
    void clean_temp_dir_data();
    void clean_temp_dir();
    void image_lands_inside_the_folder_data();
    void image_lands_inside_the_folder();
    void nul_in_a_name_writes_no_file();
    void existing_image_is_kept();
    void bad_image_text_creates_nothing_data();
    void bad_image_text_creates_nothing();
    void file_reads();
    void compressed_form_round_trip_data();
    void compressed_form_round_trip();
    void compressed_form_is_plain_zlib();
    void broken_compressed_input_fails();
    void decompression_stops_at_the_limit_data();
    void decompression_stops_at_the_limit();
};

void TestFileTools::temp_dirs_are_new_and_private()
{
    const QString first = prepare_temp_dir();
    const QString second = prepare_temp_dir();
    QVERIFY(first != second);
    for (const QString &dir : {first, second}) {
        const QFileInfo info(dir);
        QVERIFY(info.isDir() && info.isAbsolute());
        // The prefix has 9 characters, so a longer name proves that something follows it.
        QVERIFY(info.fileName().startsWith("zeltamar_") && info.fileName().size() > 9);
        QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // Qt keeps owner, user, group and other rights in separate hex digits. The mask drops the
        // owner digit; the expected 0x0700 means full rights for the user and none for group or
        // others.
        QCOMPARE(int(info.permissions() & 0x0777),
                 int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
        ::clean_temp_dir(dir);
        QVERIFY(!QFileInfo::exists(dir));
    }
}

void TestFileTools::folders_of_ended_runs_are_removed()
{
    QTemporaryDir location;
    // Declared after `location`, so the children are destroyed, and thereby killed, before the
    // folder they live in is deleted.
    StandInRun live(location.path());
    StandInRun killed(location.path());
    StandInRun moved(location.path());
    for (const QString &folder : {live.folder(), killed.folder(), moved.folder()})
        QVERIFY2(QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() == location.path(), qPrintable(folder));
    killed.kill();
    moved.kill();

    // An ended run's folder under another name, reached through a link that has the prefix.
    const QString elsewhere = location.filePath("elsewhere");
    QVERIFY(QDir().rename(moved.folder(), elsewhere));
    QVERIFY(QFile::link(elsewhere, location.filePath("zeltamar_link")));
    // A folder without a lock says nothing about its run.
    QVERIFY(QDir().mkpath(location.filePath("zeltamar_unlocked/sub")));
    // Taken before the removal, to show later that the link was not followed into this folder.
    const QStringList kept_in_elsewhere = names_in(elsewhere);

    // Of the entries left in place, one belongs to a live run, one is a link, one has no lock and
    // "elsewhere" lacks the prefix. Only the killed run's folder may be reported.
    QCOMPARE(remove_ended_temp_dirs(location.path()), QStringList{killed.folder()});
    QVERIFY(!QFileInfo::exists(killed.folder()));
    QVERIFY(names_in(live.folder()).contains("partner.png"));
    QCOMPARE(names_in(elsewhere), kept_in_elsewhere);
    QVERIFY(QFileInfo(location.filePath("zeltamar_link")).isSymLink());
    QVERIFY(QFileInfo::exists(location.filePath("zeltamar_unlocked/sub")));

    // The same folder survived the first pass, so its removal now shows that the running process
    // was what protected it.
    live.kill();
    QCOMPARE(remove_ended_temp_dirs(location.path()), QStringList{live.folder()});
    QCOMPARE(names_in(location.path()), (QStringList{"elsewhere", "zeltamar_link", "zeltamar_unlocked"}));
}

void TestFileTools::other_users_folders_stay()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    QTemporaryDir location;
    StandInRun ended(location.path());
    ended.kill();
    // Also fails on an empty name, so `chown` is never reached without a folder of this test.
    QVERIFY(ended.folder().startsWith(location.path()));
    const QByteArray folder = QFile::encodeName(ended.folder());
    QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);  // nobody
    // Root could delete the folder regardless of its owner, so an empty result means it was passed
    // over, not that the deletion was refused.
    QCOMPARE(remove_ended_temp_dirs(location.path()), QStringList());
    QVERIFY(names_in(ended.folder()).contains("partner.png"));
}

void TestFileTools::clean_temp_dir_data()
{
    // `kind` is not passed to the function under test; it selects what the test slot builds on
    // disk.
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty path") << "empty";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder with files and subfolders") << "full";
    QTest::newRow("link to a folder") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("folder holding a link to a folder") << "inner link";
}

void TestFileTools::clean_temp_dir()
{
    QFETCH(QString, kind);
    QTemporaryDir outer;
    // Something no clean-up may touch, for the links to point at.
    const QString target = outer.filePath("target");
    QVERIFY(QDir().mkpath(target + "/inside"));
    {
        QFile f(target + "/inside/keep.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Stays empty for the "empty" row, which is the path that row passes on.
    QString folder;
    if (kind == "missing")
        folder = outer.filePath("gone");
    // Both kinds share this nested tree; "inner link" then adds a link beside the deeper folder.
    // The file object closes at the end of the block, before the clean-up.
    if (kind == "full" || kind == "inner link") {
        folder = outer.filePath("zeltamar_x");
        QVERIFY(QDir().mkpath(folder + "/sub/deeper"));
        QFile f(folder + "/sub/deeper/a.png");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (kind == "inner link")
        QVERIFY(QFile::link(target, folder + "/sub/link"));
    if (kind == "link" || kind == "dangling") {
        folder = outer.filePath("zeltamar_link");
        QVERIFY(QFile::link(kind == "link" ? target : outer.filePath("nowhere"), folder));
    }
    MainApp app(true);
    StdoutCapture out;
    ::clean_temp_dir(folder);
    // Read before the checks, so messages from a failing check can't be part of the compared text.
    const QString written = out.finish();
    // With nothing on disk only the first line is printed. A dangling link does count as something
    // to remove, although its target doesn't exist.
    if (kind == "empty" || kind == "missing") {
        QCOMPARE(written, QString("cleaning cache\n"));
    } else {
        QCOMPARE(written, "cleaning cache\nTemporary directory and all its contents removed: " + folder + "\n");
        // `exists` follows links and is false for a dangling one even if it is still there, so the
        // link itself is checked as well.
        QVERIFY(!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink());
    }
    QVERIFY(QFileInfo::exists(target + "/inside/keep.txt"));
}

void TestFileTools::image_lands_inside_the_folder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("file");
    // In the rows below each slash or backslash, in name or extension, becomes one underscore
    // while dots stay. So "logo" with "/../../evil" gives "logo" + "." + "_.._.._evil", a single
    // file name.
    QTest::newRow("plain") << "x"
                           << "png"
                           << "x.png";
    QTest::newRow("slash in name") << "../a"
                                   << "png"
                                   << ".._a.png";
    QTest::newRow("backslash in name") << "..\\..\\a"
                                       << "png"
                                       << ".._.._a.png";
    QTest::newRow("separators in extension") << "logo"
                                             << "/../../evil"
                                             << "logo._.._.._evil";
    QTest::newRow("absolute name") << "/etc/passwd"
                                   << "x"
                                   << "_etc_passwd.x";
}

void TestFileTools::image_lands_inside_the_folder()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, file);
    QTemporaryDir outer;
    // Lies one level down, so a name that climbed out with ".." would show up in the listing of
    // `outer`.
    const QString folder = outer.filePath("tmp");
    QVERIFY(QDir().mkpath(folder));
    // The explicit length is needed because the data contains a zero byte, where a plain literal
    // would be cut to 8 bytes.
    const QByteArray image("\x89PNG\r\n\x1a\n\x00\x01\xff", 11);
    const QString path = base64_image_to_temp_file(name, QString::fromLatin1(image.toBase64()), extension, folder);
    QCOMPARE(path, folder + "/" + file);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"tmp"});
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), image);
}

void TestFileTools::nul_in_a_name_writes_no_file()
{
    QTemporaryDir dir;
    const QString nul(QChar(0));
    // System calls end a path at the zero character, so this name would otherwise create "x.svg"
    // and lose the ".png" after it.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, base64_image_to_temp_file("x.svg" + nul, "Zmlyc3Q=", "png", dir.path()));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             base64_image_to_temp_file("x", "Zmlyc3Q=", "png" + nul + "x", dir.path()));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestFileTools::existing_image_is_kept()
{
    QTemporaryDir dir;
    const QString first = base64_image_to_temp_file("p", "Zmlyc3Q=", "png", dir.path());  // "first"
    const QString again = base64_image_to_temp_file("p", "c2Vjb25k", "png", dir.path());  // "second"
    // Text outside ASCII is refused for a new file, yet here it gives the existing path: a file
    // already present wins over whatever the text holds.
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
    // The literal is split because a hex escape takes in all hex digits that follow, and the "c3"
    // of "c3Q=" would be read as part of it.
    QTest::newRow("outside ASCII") << QString::fromUtf8("Zmly\xC3\xA9"
                                                        "c3Q=");
    // Six characters make one full group of four and a rest of two without its "==" padding.
    QTest::newRow("incomplete last group") << "Zmlyc3";
}

void TestFileTools::bad_image_text_creates_nothing()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, base64_image_to_temp_file("p", text, "png", dir.path()));
    // Not even an empty file may remain, so the listing is checked as well as the exception.
    QVERIFY(QDir(dir.path()).isEmpty());
    // Here the text is good and the folder is at fault: a missing folder is a runtime error, an
    // empty folder path an invalid argument.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, base64_image_to_temp_file("p", "Zmlyc3Q=", "png", dir.filePath("missing")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, base64_image_to_temp_file("p", "Zmlyc3Q=", "png", QString()));
}

void TestFileTools::file_reads()
{
    // An empty path means "no file" and gives no value, whereas a path to a file that doesn't
    // exist throws.
    QCOMPARE(get_file_by_path(QString()), std::nullopt);
    QCOMPARE(file_to_base64(QString()), std::nullopt);
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, get_file_by_path(dir.filePath("none.png")));

    const QByteArray bytes("\x00\xfa\xfb\xfc", 4);
    // Both files hold the same bytes, so the differing types below come from the extension; the
    // unknown one falls back to octet-stream. Each file is closed, and so flushed, at the end of
    // its pass.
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
    // Empty maps to empty in both directions, without the header and checksum that zlib would
    // write even for no data.
    QVERIFY(compress_base64(QString()).isEmpty());
    QCOMPARE(decompress_base64(QByteArray()), QString());
}

void TestFileTools::compressed_form_is_plain_zlib()
{
    const QString text = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4");
    const QByteArray stored = compress_base64(text);
    // What zlib itself makes at its default level, with no length prefix in front.
    const QByteArray input = text.toUtf8();
    // `size` goes in as the room available, worst case included, and `compress2` replaces it with
    // the length really written; hence the later resize.
    uLongf size = compressBound(uLong(input.size()));
    QByteArray expected(qsizetype(size), '\0');
    QCOMPARE(compress2(reinterpret_cast<Bytef *>(expected.data()), &size, reinterpret_cast<const Bytef *>(input.constData()),
                       uLong(input.size()), Z_DEFAULT_COMPRESSION),
             Z_OK);
    expected.resize(qsizetype(size));
    QCOMPARE(stored, expected);
    // The usual first byte of a zlib stream with a 32 KiB window. A big-endian length prefix, as
    // `qCompress` adds, would start with 0 for a text this short.
    QCOMPARE(quint8(stored.at(0)), quint8(0x78));
}

void TestFileTools::broken_compressed_input_fails()
{
    const QByteArray good = compress_base64(QStringLiteral("hello hello hello"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(QByteArray("not zlib at all")));
    // The last four bytes of a zlib stream are its checksum, so this cut leaves the data whole and
    // only the ending incomplete. That must fail too.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(good.left(good.size() - 3)));

    // A valid stream whose content is not UTF-8.
    const QByteArray latin1("\xff\xfe caf\xe9");
    uLongf size = compressBound(uLong(latin1.size()));
    QByteArray stream(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &size, reinterpret_cast<const Bytef *>(latin1.constData()),
              uLong(latin1.size()), Z_DEFAULT_COMPRESSION);
    stream.resize(qsizetype(size));
    // Inflating succeeds here, so the error has to come from turning the bytes into text.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(stream));
}

void TestFileTools::decompression_stops_at_the_limit_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");
    // The limit is inclusive: exactly this many bytes pass, one more fails.
    QTest::newRow("at the limit") << max_decompressed_size << true;
    QTest::newRow("one byte over") << max_decompressed_size + 1 << false;
    QTest::newRow("1 GiB from about 1 MB") << (qsizetype(1) << 30) << false;
}

void TestFileTools::decompression_stops_at_the_limit()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);
    // 'A' is one byte in UTF-8, so the byte count of the stream equals the character count checked
    // below.
    const QByteArray stream = deflate_repeated('A', size);
    if (accepted) {
        const QString text = decompress_base64(stream);
        QCOMPARE(text.size(), size);
        QVERIFY(text.startsWith("AAAA") && text.endsWith("AAAA"));
    } else {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, decompress_base64(stream));
    }
}

int main(int argc, char *argv[])
{
    // Handled before Qt Test sees the arguments, since it would reject a switch it doesn't know.
    if (argc == 2 && qstrcmp(argv[1], hold_temp_dir_switch) == 0)
        return hold_temp_dir();
    // Must exist before the tests run: `StandInRun` asks it for the path of this program.
    QCoreApplication app(argc, argv);
    TestFileTools test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_file_tools.moc"
