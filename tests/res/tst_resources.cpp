// The committed resource files, checked in the form the program loads them from beside itself.
#include <QtTest>

#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <cstring>

namespace {

// A relative path, resolved against the working directory, so the test has to run from the
// directory that holds res, as it must for the sounds and images too.
const char *const kFontPath = "res/vevadod.otf";

// Every code point the screens draw with the icon font.
const char32_t kIconCodePoints[] =
    {
        0xF001, 0xF005, 0xF007, 0xF008, 0xF023, 0xF040, 0xF049, 0xF04B, 0xF04C, 0xF050, 0xF053,
        0xF054, 0xF055, 0xF059, 0xF06E, 0xF07D, 0xF085, 0xF093, 0xF09B, 0xF0A6, 0xF0CB, 0xF111,
        0xF179, 0xF17A, 0xF17B, 0xF17C, 0xF1AB, 0xF1DE, 0xF1F8, 0xF287, 0xF293, 0xF295, 0x00B1,
        u'0',   u'1',   u'2',   u'3',   u'4',   u'5',   u'6',   u'7',   u'8',   u'9',  // the tempo step "±1" / "±5"
        0x00FE, 0x00FF, 0x0100, 0x03A9, 0x0F01,
};

// read_wave() fills the fields as it meets the chunks, so after an error they may hold only part
// of the file; check error before relying on them.
struct Wave
{
    QString error;  // empty when the file parsed
    quint16 format = 0, channels = 0, bits = 0, block_align = 0;
    quint32 rate = 0, byte_rate = 0;
    QList<float> samples;
};

// Copies the bytes out because p need not be aligned for a quint32, then converts them, so the
// result is the same on either byte order.
quint32 le32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

quint16 le16(const char *p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return qFromLittleEndian(v);
}

// Walks the RIFF chunks itself, so a wrong size field or a missing chunk shows up here and not as noise
// from the audio engine.
Wave read_wave(const QString &path)
{
    Wave w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        w.error = "cannot open " + path;
        return w;
    }
    const QByteArray bytes = f.readAll();
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        w.error = "no RIFF/WAVE header";
        return w;
    }
    // The size field counts the bytes after itself, hence the 8 off: a 300-byte file must state
    // 292.
    if (le32(d + 4) != quint32(n - 8)) {
        w.error = QString("RIFF size %1, file holds %2").arg(le32(d + 4)).arg(n - 8);
        return w;
    }
    bool have_fmt = false, have_data = false;
    // Each turn needs a full 8-byte chunk header; fewer bytes left over at the end finish the walk
    // without an error.
    for (qsizetype at = 12; at + 8 <= n;) {
        const QByteArray id(d + at, 4);
        const quint32 size = le32(d + at + 4);
        const char *body = d + at + 8;
        // Checked before the body is read, with size widened so that the sum does not wrap in 32
        // bits.
        if (at + 8 + qsizetype(size) > n) {
            w.error = "chunk " + id + " runs past the end of the file";
            return w;
        }
        if (id == "fmt ") {
            // The fields read here take 16 bytes; a longer chunk is accepted and its extra bytes
            // are skipped by the step at the end of the loop.
            if (size < 16) {
                w.error = "fmt chunk too short";
                return w;
            }
            w.format = le16(body);
            w.channels = le16(body + 2);
            w.rate = le32(body + 4);
            w.byte_rate = le32(body + 8);
            w.block_align = le16(body + 12);
            w.bits = le16(body + 14);
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt) {
                w.error = "data chunk before fmt chunk";
                return w;
            }
            if (size % 4 != 0) {
                w.error = "data size is not a whole number of 4-byte samples";
                return w;
            }
            for (quint32 i = 0; i < size; i += 4) {
                const quint32 raw = le32(body + i);
                float s;
                // Copies the bit pattern, where a plain conversion would turn the integer's value
                // into a float: 0x3F800000 becomes 1.0.
                std::memcpy(&s, &raw, 4);
                w.samples.append(s);
            }
            have_data = true;
        }
        // Chunks with other ids are skipped here too. A size of 5 moves on by 8 + 5 + 1 = 14
        // bytes, as the size leaves out the pad byte.
        at += 8 + size + (size & 1);  // chunks are padded to even length
    }
    if (!have_fmt || !have_data)
        w.error = "missing fmt or data chunk";
    return w;
}

// Gives 0 for an empty list and passes over NaN, because std::max keeps p when the comparison is
// false; click_format() tests for finite values on its own.
float peak(const QList<float> &samples)
{
    float p = 0;
    for (float s : samples)
        p = std::max(p, std::fabs(s));
    return p;
}

QString click_path(const QString &set, const QString &strength)
{
    return QString("res/snd/%1/click_%2.wav").arg(set, strength);
}

// Directory names under res/snd. Both click tests build their rows from this list, so a name added
// here needs files for all three strengths.
const QStringList kSets = {"default", "cowbell", "wood"};

}  // namespace

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void click_format_data();
    void click_format();
    void strengths_stand_out_data();
    void strengths_stand_out();
    void font_covers_every_icon();
    void images_load_data();
    void images_load();
};

void TestResources::click_format_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &set : kSets)
        for (const char *strength : {"normal", "accent", "strong"})
            QTest::newRow(qPrintable(set + "/" + strength)) << click_path(set, strength);
}

void TestResources::click_format()
{
    QFETCH(QString, path);
    const Wave w = read_wave(path);
    QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
    QCOMPARE(w.format, quint16(3));  // IEEE float
    QCOMPARE(w.channels, quint16(1));
    QCOMPARE(w.rate, 48000u);
    QCOMPARE(w.bits, quint16(32));
    // This and the next value follow from the fields above: 1 channel * 32 bits / 8 = 4 bytes a
    // frame, and 48000 such frames are 192000 bytes a second.
    QCOMPARE(w.block_align, quint16(4));
    QCOMPARE(w.byte_rate, 48000u * 4);
    QVERIFY(!w.samples.isEmpty());
    QVERIFY2(w.samples.size() <= 2048, qPrintable(QString("%1 samples").arg(w.samples.size())));
    for (qsizetype i = 0; i < w.samples.size(); ++i) {
        const float s = w.samples[i];
        QVERIFY2(std::isfinite(s) && s >= -1.0f && s <= 1.0f, qPrintable(QString("sample %1 is %2").arg(i).arg(s)));
    }
    QVERIFY2(peak(w.samples) > 0.1f, "the click is (nearly) silent");
}

void TestResources::strengths_stand_out_data()
{
    QTest::addColumn<QString>("set");
    for (const QString &set : kSets)
        QTest::newRow(qPrintable(set)) << set;
}

// Accents must be heard over the plain beats on stage.
void TestResources::strengths_stand_out()
{
    QFETCH(QString, set);
    const float normal = peak(read_wave(click_path(set, "normal")).samples);
    const float accent = peak(read_wave(click_path(set, "accent")).samples);
    const float strong = peak(read_wave(click_path(set, "strong")).samples);
    // A normal peak of 0.5 asks for more than 0.6. Accent and strong are each held against normal,
    // not against each other. If no file of a set loads, the peaks are all 0 and the strict
    // comparison fails.
    QVERIFY2(accent > normal * 1.2f, qPrintable(QString("accent %1, normal %2").arg(accent).arg(normal)));
    QVERIFY2(strong > normal * 1.2f, qPrintable(QString("strong %1, normal %2").arg(strong).arg(normal)));
}

void TestResources::font_covers_every_icon()
{
    const QRawFont font(QString(kFontPath), 40);
    QVERIFY2(font.isValid(), kFontPath);

    // Collected over the whole loop, so a failing run can name several code points instead of just
    // the first.
    QStringList missing, blank;
    for (const char32_t cp : kIconCodePoints) {
        const QString name = QString("U+%1").arg(quint32(cp), 4, 16, QChar('0')).toUpper();
        if (!font.supportsCharacter(uint(cp))) {
            missing << name;
            continue;
        }
        const QString text = QString::fromUcs4(&cp, 1);
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        if (glyphs.size() != 1 || font.pathForGlyph(glyphs[0]).boundingRect().isEmpty())
            blank << name;  // mapped, but nothing would be drawn
    }
    QVERIFY2(missing.isEmpty(), qPrintable("not in the font: " + missing.join(' ')));
    QVERIFY2(blank.isEmpty(), qPrintable("empty glyph: " + blank.join(' ')));

    // The program asks for the font by family name once it is registered.
    QCOMPARE(font.familyName(), QString("vevadod"));
    // QRawFont read the file without registering it, so the lookup by family is tested separately;
    // addApplicationFont() gives -1 when it fails.
    const int id = QFontDatabase::addApplicationFont(kFontPath);
    QVERIFY(id >= 0);
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains("vevadod"));
}

void TestResources::images_load_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("icon") << "res/img/icon.png";
    QTest::newRow("loader") << "res/img/loader4.png";
}

void TestResources::images_load()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() > 0 && image.height() > 0);
}

// The font database needs a GUI application object, which this macro sets up when the test is
// built with Qt Gui.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
