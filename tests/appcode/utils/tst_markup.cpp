// The inline markup of labels turned into Qt rich text, and outside text kept inert inside it.

#include "appcode/utils/markup.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

namespace {
// Rich text normally collapses runs of blanks and line breaks. The pre-wrap style keeps them,
// which the spacing test below depends on.
const QString pre = QStringLiteral("<span style=\"white-space:pre-wrap\">");
const QString post = QStringLiteral("</span>");

struct Shown
{
    QString plain;
    bool image = false;
    // Holds one entry per linked fragment, so a link whose parts have different formats would
    // appear more than once.
    QStringList anchors;
    // Starts as true and is lowered by the first fragment that is not bold. It therefore stays
    // true for an empty document.
    bool bold_everywhere = true;
};

// What a label would actually show from the HTML.
Shown shown(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    Shown result;
    result.plain = document.toPlainText();
    // Formats belong to fragments, not to the document, so each block is walked piece by piece.
    // One image or one light fragment is enough to change the result.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            result.image = result.image || format.isImageFormat();
            if (format.isAnchor())
                result.anchors << format.anchorHref();
            result.bold_everywhere = result.bold_everywhere && format.fontWeight() >= QFont::Bold;
        }
    }
    return result;
}
}  // namespace

class TestMarkup : public QObject
{
    Q_OBJECT
private slots:
    void converts_markup_data();
    void converts_markup();
    void outside_text_stays_text_data();
    void outside_text_stays_text();
    void layout_markup_keeps_spacing_and_reference();
};

void TestMarkup::converts_markup_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "Delete?"
                           << "Delete?";
    QTest::newRow("html in plain text is escaped") << "<b>x</b> & \"y\""
                                                   << "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;";
    QTest::newRow("bold italic underline") << "[b]a[/b][i]b[/i][u]c[/u]"
                                           << "<b>a</b><i>b</i><u>c</u>";
    QTest::newRow("colour, lower-cased") << "[color=#CCCCCC]x[/color]"
                                         << "<span style=\"color:#cccccc\">x</span>";
    QTest::newRow("size in pixels") << "[size=18]x[/size]"
                                    << "<span style=\"font-size:18px\">x</span>";
    // The unit is dropped and the number kept: 20dp becomes 20px with no density applied.
    QTest::newRow("size in dp") << "[size=20dp]x[/size]"
                                << "<span style=\"font-size:20px\">x</span>";
    QTest::newRow("icon font") << "[font=res/vevadod.otf]\uf04b[/font]"
                               << "<span style=\"font-family:'vevadod'\">\uf04b</span>";
    QTest::newRow("reference") << "[ref=url][u]Buy me a coffe[/u][/ref]"
                               << "<a href=\"url\" style=\"text-decoration:none\"><u>Buy me a coffe</u></a>";
    // The name goes into a quoted HTML attribute, where a bare quote would end the value early.
    QTest::newRow("reference name is escaped") << "[ref=a\"b]x[/ref]"
                                               << "<a href=\"a&quot;b\" style=\"text-decoration:none\">x</a>";
    QTest::newRow("nested") << "[b][color=#FF6666]x[/color][/b]"
                            << "<b><span style=\"color:#ff6666\">x</span></b>";
    // Entities are decoded after tags are recognised, so &bl;b&br; shows as [b] and does not open
    // bold. The last part is decoded once, from &amp;amp; to &amp;, and then escaped for HTML,
    // which gives &amp;amp; again.
    QTest::newRow("entities for brackets") << "&bl;b&br; &amp;amp;"
                                           << "[b] &amp;amp;";
    QTest::newRow("unclosed tag is text") << "[b]x"
                                          << "[b]x";
    QTest::newRow("stray closing tag is text") << "x[/b]"
                                               << "x[/b]";
    // When [/b] arrives, the innermost open tag is [i], so it stays text. [/i] then closes its own
    // tag, and [b] is left without an end and becomes text too.
    QTest::newRow("crossed tags: the outer pair is text") << "[b][i]x[/b][/i]"
                                                          << "[b]<i>x[/b]</i>";
    QTest::newRow("unknown tag is text") << "[blink]x[/blink]"
                                         << "[blink]x[/blink]";
    QTest::newRow("tag names are case-sensitive") << "[B]x[/B]"
                                                  << "[B]x[/B]";
    QTest::newRow("colour other than #RRGGBB") << "[color=red]x[/color]"
                                               << "[color=red]x[/color]";
    QTest::newRow("size that is no number") << "[size=big]x[/size]"
                                            << "[size=big]x[/size]";
    QTest::newRow("size with a fraction") << "[size=12.5px]x[/size]"
                                          << "<span style=\"font-size:12.5px\">x</span>";
    // A dot must be followed by at least one digit, unlike 12.5 in the row above.
    QTest::newRow("size with a dot but no fraction") << "[size=12.]x[/size]"
                                                     << "[size=12.]x[/size]";
    QTest::newRow("size with two dots") << "[size=1.2.3]x[/size]"
                                        << "[size=1.2.3]x[/size]";
    QTest::newRow("size with only a unit") << "[size=px]x[/size]"
                                           << "[size=px]x[/size]";
    // These are Arabic-Indic digits, which a Unicode-aware digit test would accept. A size takes
    // ASCII digits.
    QTest::newRow("size in other digits") << "[size=\u0661\u0662]x[/size]"
                                          << "[size=\u0661\u0662]x[/size]";
    // Six digits are required: this row is one short and the next one too long.
    QTest::newRow("colour of five digits") << "[color=#12345]x[/color]"
                                           << "[color=#12345]x[/color]";
    QTest::newRow("colour of seven digits") << "[color=#1234567]x[/color]"
                                            << "[color=#1234567]x[/color]";
    QTest::newRow("colour that is not hex") << "[color=#12345G]x[/color]"
                                            << "[color=#12345G]x[/color]";
    QTest::newRow("font other than the icon font") << "[font=/etc/x.ttf]x[/font]"
                                                   << "[font=/etc/x.ttf]x[/font]";
    QTest::newRow("empty reference") << "[ref=]x[/ref]"
                                     << "[ref=]x[/ref]";
    // A refused tag is written out as text, and its value must be escaped on that path as well, or
    // the image tag would become real HTML.
    QTest::newRow("html as a tag value") << "[color=<img src=x>]x[/color]"
                                         << "[color=&lt;img src=x&gt;]x[/color]";
    // The first bracket starts no tag and stays text, but reading has to resume at the very next
    // character to find [b].
    QTest::newRow("a tag right after a lone bracket") << "[[b]x[/b]"
                                                      << "[<b>x</b>";
    QTest::newRow("bracket without end") << "a [b"
                                         << "a [b";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestMarkup::converts_markup()
{
    QFETCH(QString, markup);
    QFETCH(QString, html);
    // The wrapper surrounds each result, even that of empty markup.
    QCOMPARE(markup_to_html(markup), pre + html + post);
}

void TestMarkup::outside_text_stays_text_data()
{
    QTest::addColumn<QString>("outside");
    QTest::newRow("an image tag") << "<img src=http://x/>";
    QTest::newRow("ampersand") << "&";
    // Decoding must give back these exact characters. Without escaping, &bl; would turn into a
    // bracket and &amp; into a single ampersand.
    QTest::newRow("entity-looking text") << "&bl; &amp; &lt;";
    QTest::newRow("markup tag") << "[b]";
    // Left unescaped, this would close the surrounding bold after x, and y would lose its weight.
    QTest::newRow("a closing tag ends nothing early") << "x[/b]y";
    QTest::newRow("reference") << "[ref=url]click[/ref]";
    QTest::newRow("link") << "<a href=\"file:///etc/passwd\">x</a>";
    // The guitar lies outside the basic plane and takes two UTF-16 units, which must stay
    // together.
    QTest::newRow("emoji") << "Song \U0001F3B8 \u00e9t\u00e9";
}

// Outside text inside a bold span: shown exactly as given, all bold, with no image or link.
void TestMarkup::outside_text_stays_text()
{
    QFETCH(QString, outside);
    // The outside text is escaped first and joined with the bold tags afterwards. Escaping the
    // joined string would turn the tags themselves into text.
    const Shown result = shown(markup_to_html(QStringLiteral("[b]") + escape_markup(outside) + QStringLiteral("[/b]")));
    QCOMPARE(result.plain, outside);
    // The plain text alone would not reveal everything: an image or a link could be added around
    // it, so the formats are checked too.
    QVERIFY(!result.image);
    QVERIFY(result.anchors.isEmpty());
    QVERIFY(result.bold_everywhere);
}

// The hub header's one-line form: icon, four spaces, caption; and a link the label reports by name.
void TestMarkup::layout_markup_keeps_spacing_and_reference()
{
    const Shown header = shown(markup_to_html(
        QStringLiteral("[font=res/vevadod.otf]\uf0ae[/font]    [size=12][color=#CCCCCC]Metronome[/color][/size]")));
    // All four spaces survive, and neither the font tag nor the nested size and colour tags leave
    // a trace in the text.
    QCOMPARE(header.plain, QStringLiteral("\uf0ae    Metronome"));
    const Shown two_lines = shown(markup_to_html(QStringLiteral("a[size=18]\n[/size]b")));
    // The line break sits inside a size tag of its own and must still separate the two lines.
    QCOMPARE(two_lines.plain, QStringLiteral("a\nb"));
    const Shown link = shown(markup_to_html(QStringLiteral("see [ref=url][u]here[/u][/ref]")));
    QCOMPARE(link.plain, QStringLiteral("see here"));
    // One entry is enough because the whole link is underlined and so forms a single fragment.
    QCOMPARE(link.anchors, QStringList{QStringLiteral("url")});
}

// Needs a QGuiApplication, since text documents work with fonts.
QTEST_MAIN(TestMarkup)
#include "tst_markup.moc"
