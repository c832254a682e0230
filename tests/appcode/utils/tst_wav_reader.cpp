// The click sound reader on hand-made files (every chunk layout the reader must walk), on
// sox-made files, and on broken ones.

#include "appcode/utils/wav_reader.h"

#include <QtTest>

#include <cstring>
#include <system_error>

namespace {

// qToLittleEndian() fixes the byte order whatever the machine's own is: 48000, or 0xBB80, becomes
// 80 BB 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A negative `declared` writes the body's true size; other values let the header claim more or
// less than what follows. No pad byte is added after an odd body, so a test that needs one appends
// it.
QByteArray chunk(const char *id, const QByteArray &body, qint64 declared = -1)
{
    return QByteArray(id, 4) + le32(quint32(declared < 0 ? body.size() : declared)) + body;
}

// `extra` counts the bytes after the sixteen standard ones, its own two-byte size field included,
// so it is 0 or at least 2: 24 writes a size of 22 and 22 filler bytes, 40 in all. The defaults
// give a byte rate of 48000 * 1 * 32 / 8 = 192000 and 4 bytes a frame.
QByteArray fmtBody(quint16 tag = 3, quint16 channels = 1, quint16 bits = 32, int extra = 0)
{
    QByteArray body = le16(tag) + le16(channels) + le32(48000) + le32(48000 * channels * bits / 8)
                      + le16(quint16(channels * bits / 8)) + le16(bits);
    if (extra > 0)
        body += le16(quint16(extra - 2)) + QByteArray(extra - 2, '\x11');
    return body;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray b;
    for (float v : values) {
        quint32 bits;
        // Copying the bits rather than converting the value keeps signed zeros and the smallest
        // floats intact.
        std::memcpy(&bits, &v, 4);
        b += le32(bits);
    }
    return b;
}

// The RIFF size counts the form name and the chunks but not the first eight bytes: a plain fmt
// chunk of 24 bytes and a data chunk of 16 give 44.
QByteArray wave(const QByteArray &chunks, qint64 riffSize = -1)
{
    return "RIFF" + le32(quint32(riffSize < 0 ? chunks.size() + 4 : riffSize)) + "WAVE" + chunks;
}

const QByteArray twoSamples = floats({0.25f, -1.5f});

}  // namespace

class TestWavReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void reads_good_files_data();
    void reads_good_files();
    void refuses_broken_files_data();
    void refuses_broken_files();
    void missing_file_fails_with_file_system_error();
    void reads_sox_made_files_data();
    void reads_sox_made_files();

private:
    // Each call makes a new file, f1.wav, f2.wav and so on, so rows don't overwrite one another.
    // `f` closes as it goes out of scope, which hands over the buffered bytes before the caller
    // reads the path.
    std::string write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString("f%1.wav").arg(++files));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path.toStdString();
    }
    QTemporaryDir dir;
    int files = 0;
};

void TestWavReader::reads_good_files_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<float>>("expected");

    const QList<float> two{0.25f, -1.5f};
    const QByteArray fmt = chunk("fmt ", fmtBody());
    const QByteArray data = chunk("data", twoSamples);
    QTest::newRow("fmt of 16, data of 8 bytes") << wave(fmt + data) << two;
    QTest::newRow("empty data") << wave(fmt + chunk("data", {})) << QList<float>{};
    QTest::newRow("data before fmt") << wave(data + fmt) << two;
    // The 9 must be gone from the result: a later data chunk replaces the samples instead of
    // adding to them.
    QTest::newRow("the last of two data chunks") << wave(fmt + chunk("data", floats({9.0f})) + data) << two;
    QTest::newRow("fmt of 18") << wave(chunk("fmt ", fmtBody(3, 1, 32, 2)) + data) << two;
    QTest::newRow("fmt of 40") << wave(chunk("fmt ", fmtBody(3, 1, 32, 24)) + data) << two;
    QTest::newRow("fact and LIST skipped")
        << wave(fmt + chunk("fact", le32(2)) + chunk("LIST", "INFOISFT" + le32(6) + QByteArray("zelta\0", 6)) + data) << two;
    // The body is five bytes, so a pad byte follows it; a walk that took the next header right
    // after the body would see an identifier starting with a zero byte.
    QTest::newRow("odd-sized chunk and its pad byte skipped")
        << wave(fmt + chunk("LIST", "INFOx") + QByteArray(1, '\0') + data) << two;
    QTest::newRow("RIFF size too small") << wave(fmt + data, 4) << two;
    QTest::newRow("RIFF size too large") << wave(fmt + data, 0x7fffffff) << two;
    QTest::newRow("two channels interleaved")
        << wave(chunk("fmt ", fmtBody(3, 2)) + chunk("data", floats({1, -1, 0.5f, -0.5f})))
        << QList<float>{1, -1, 0.5f, -0.5f};
    // The data is still two 32-bit values, so the result shows that the bits field does not steer
    // the reading.
    QTest::newRow("64-bit float read as 32-bit values") << wave(chunk("fmt ", fmtBody(3, 1, 64)) + data) << two;
    QTest::newRow("data declared longer than the file") << wave(fmt + chunk("data", twoSamples, 4096)) << two;
    QTest::newRow("data declared 4 GiB holds what is there") << wave(fmt + chunk("data", twoSamples, 0xfffffffc)) << two;
    // The 7 must not appear: once this fmt chunk is met, the data chunk after it has no effect and
    // the samples from the front stay.
    QTest::newRow("fmt declared shorter than its fields reads to the end")
        << wave(data + chunk("fmt ", fmtBody(), 8) + chunk("data", floats({7.0f}))) << two;
    // The smallest positive float, a negative zero and the largest finite float.
    QTest::newRow("values kept exactly") << wave(fmt + chunk("data", floats({1e-45f, -0.0f, 3.4028235e38f})))
                                         << QList<float>{1e-45f, -0.0f, 3.4028235e38f};
}

void TestWavReader::reads_good_files()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<float>, expected);
    const std::vector<float> samples = read_float32_wav(write(file));
    // Ends the test on a difference in length, so the loop below cannot index past `expected`.
    QCOMPARE(QList<float>(samples.begin(), samples.end()), expected);
    for (std::size_t i = 0; i < samples.size(); ++i)  // bit for bit, signed zero included
        QCOMPARE(std::memcmp(&samples[i], &expected[qsizetype(i)], 4), 0);
}

void TestWavReader::refuses_broken_files_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("formatError");  // false: a decoding error
    QTest::addColumn<QString>("message");   // checked for format errors only

    const QByteArray fmt = chunk("fmt ", fmtBody());
    const QByteArray data = chunk("data", twoSamples);
    QTest::newRow("empty file") << QByteArray() << true << "To nie jest plik WAV!";
    QTest::newRow("three bytes") << QByteArray("RIF") << true << "To nie jest plik WAV!";
    QTest::newRow("big-endian RIFX") << ("RIFX" + wave(fmt + data).mid(4)) << true << "To nie jest plik WAV!";
    QTest::newRow("AVI form") << ("RIFF" + le32(4) + "AVI " + fmt + data) << true << "Plik nie jest w formacie WAVE!";
    QTest::newRow("header cut before the form") << ("RIFF" + le32(4) + "WA") << true << "Plik nie jest w formacie WAVE!";
    QTest::newRow("integer PCM") << wave(chunk("fmt ", fmtBody(1, 1, 16)) + data) << true << "File is not float32!";
    QTest::newRow("integer PCM without data") << wave(chunk("fmt ", fmtBody(1, 1, 16))) << true << "File is not float32!";
    QTest::newRow("extensible") << wave(chunk("fmt ", fmtBody(0xfffe, 1, 32, 24)) + data) << true << "File is not float32!";
    // The tag alone differs from a good fmt chunk, so the row shows that a later fmt chunk is
    // checked too.
    QTest::newRow("integer fmt after a good one")
        << wave(fmt + data + chunk("fmt ", fmtBody(1))) << true << "File is not float32!";
    QTest::newRow("no data") << wave(fmt) << true << "Broken wave file";
    QTest::newRow("no fmt") << wave(data) << true << "Broken wave file";
    QTest::newRow("fmt in other letter case") << wave(chunk("FMT ", fmtBody()) + data) << true << "Broken wave file";
    QTest::newRow("header only") << wave({}) << true << "Broken wave file";
    QTest::newRow("identifier cut short") << wave(fmt + data + "LI") << false << "";
    QTest::newRow("size field cut short") << wave(fmt + data + "LIST" + "\x04\x00") << false << "";
    QTest::newRow("fmt body cut short") << wave(data + chunk("fmt ", fmtBody().left(10), 16)) << false << "";
    // Six bytes are one and a half samples. Data may end before its declared size, as the good
    // rows show, but at a sample boundary.
    QTest::newRow("data not whole samples") << wave(fmt + chunk("data", twoSamples.left(6))) << false << "";
    QTest::newRow("data cut short mid-sample") << wave(fmt + chunk("data", twoSamples.left(7), 8)) << false << "";
}

void TestWavReader::refuses_broken_files()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, formatError);
    QFETCH(QString, message);
    const std::string path = write(file);
    try {
        read_float32_wav(path);
        // QFAIL returns from the test, so a file read without an exception counts as a failure and
        // not as a pass.
        QFAIL("the file was accepted");
    } catch (const WavFormatError &e) {
        QVERIFY(formatError);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    } catch (const WavDecodeError &) {
        QVERIFY(!formatError);
    }
}

void TestWavReader::missing_file_fails_with_file_system_error()
{
    // write() names its files f1.wav and up, so this name cannot exist in the folder.
    QVERIFY_THROWS_EXCEPTION(std::system_error, read_float32_wav(dir.filePath("missing.wav").toStdString()));
}

void TestWavReader::reads_sox_made_files_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("stereo") << 2;
}

void TestWavReader::reads_sox_made_files()
{
    QFETCH(int, channels);
    const QString sox = QStandardPaths::findExecutable("sox");
    if (sox.isEmpty())
        QSKIP("sox is not installed");
    const QString wav = dir.filePath(QString("sox%1.wav").arg(channels));
    const QString raw = dir.filePath(QString("sox%1.f32").arg(channels));
    // 0.02 s at 48000 Hz is 960 frames, the count expected below. execute() returns the exit code,
    // or a negative number if sox could not run.
    QCOMPARE(QProcess::execute(sox, {"-n", "-e", "floating-point", "-b", "32", "-r", "48000", "-c",
                                     QString::number(channels), wav, "synth", "0.02", "sine", "1000", "vol", "0.5"}),
             0);
    // sox turns its own WAV into bare 32-bit floats, a reference that owes nothing to the reader
    // under test.
    QCOMPARE(QProcess::execute(sox, {wav, "-t", "f32", "-e", "floating-point", raw}), 0);
    QFile rawFile(raw);
    QVERIFY(rawFile.open(QIODevice::ReadOnly));
    const QByteArray expected = rawFile.readAll();

    const std::vector<float> samples = read_float32_wav(wav.toStdString());
    QCOMPARE(qsizetype(samples.size()), qsizetype(960 * channels));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4)), expected);
}

QTEST_APPLESS_MAIN(TestWavReader)
#include "tst_wav_reader.moc"
