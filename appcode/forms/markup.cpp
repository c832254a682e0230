/*
 * Turns bracket markup into HTML for Qt by cutting the text at its tags and wrapping each styled
 * piece in a span of its own. markup_to_rich_text collects plain text in a pending buffer; a tag
 * that apply_tag accepts first flushes that buffer under the styles in force so far, then changes
 * them. Because the open styles live in Styles and not in the output, tags may cross or stay
 * unclosed and the HTML still nests properly. A rejected tag joins the pending text.
 */
#include "appcode/forms/markup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// One stack per option: a closing tag pops its own option, whatever else is open.
struct Styles {
    // The four switches are depths, so in nested bold text the first closing tag leaves the outer
    // bold on. The lists below do the same for options with a value: the last entry is in force,
    // and popping it brings back the one before.
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    QStringList script;  // "sub" or "super"
    QStringList font;
    QStringList size;
    QStringList color;
    QStringList ref;

    QString css() const
    {
        QStringList parts;
        if (bold > 0)
            parts << QStringLiteral("font-weight:bold");
        if (italic > 0)
            parts << QStringLiteral("font-style:italic");
        // Both lines share one property, as a second text-decoration would replace the first.
        QStringList decoration;
        if (underline > 0)
            decoration << QStringLiteral("underline");
        if (strike > 0)
            decoration << QStringLiteral("line-through");
        if (!decoration.isEmpty())
            parts << QStringLiteral("text-decoration:") + decoration.join(QLatin1Char(' '));
        if (!script.isEmpty())
            parts << QStringLiteral("vertical-align:") + script.constLast();
        if (!font.isEmpty())
            parts << QStringLiteral("font-family:'") + font.constLast() + QLatin1Char('\'');
        if (!size.isEmpty())
            parts << QStringLiteral("font-size:") + size.constLast() + QStringLiteral("px");
        if (!color.isEmpty())
            parts << QStringLiteral("color:") + color.constLast();
        return parts.join(QLatin1Char(';'));
    }
};

// A font given as a file ("res/vevadod.otf") is known to Qt by its family, the file's stem.
QString font_family(const QString &name)
{
    static const QRegularExpression font_file(QStringLiteral("\\.(ttf|otf|ttc)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // completeBaseName drops the folder and the last suffix only, so "res/a.b.ttf" gives "a.b".
    return font_file.match(name).hasMatch() ? QFileInfo(name).completeBaseName() : name;
}

// "#RRGGBB" stays; "#RRGGBBAA" becomes Qt's "#AARRGGBB"; anything else is not a colour.
QString css_color(const QString &value)
{
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    const auto match = hex.match(value);
    if (!match.hasMatch())
        return {};
    // "#FF666680" gives "#80FF6666". Without an alpha part the second capture is empty and the six
    // digits come out unchanged.
    return QLatin1Char('#') + match.captured(2) + match.captured(1);
}

// Pixels, optionally with a unit; density-independent units are pixels here.
QString css_size(const QString &value)
{
    static const QRegularExpression size(QStringLiteral("^(\\d+(?:\\.\\d+)?)(px|dp|sp|pt)?$"));
    const auto match = size.match(value);
    // The unit is dropped, as css() adds "px" itself: "20dp" gives "20".
    return match.hasMatch() ? match.captured(1) : QString();
}

QString escaped_segment(const QString &segment)
{
    QString text = segment;
    text.replace(QStringLiteral("&bl;"), QStringLiteral("["));
    text.replace(QStringLiteral("&br;"), QStringLiteral("]"));
    // The ampersand comes last, so "&amp;bl;" ends as the literal "&bl;" and not as a bracket.
    // HTML escaping follows, as it would alter these entities before they are read.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text = text.toHtmlEscaped();
    // Rich text folds runs of spaces into one; the markup keeps them.
    QString out;
    out.reserve(text.size());
    // Starts as true because the piece before may have ended in a space, which would swallow a
    // leading one here. Inside a piece, two spaces become a plain one and then a no-break one.
    bool after_space = true;
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char(' ')) {
            out += after_space ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            after_space = true;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("<br>");
            after_space = true;
        } else {
            out += c;
            after_space = false;
        }
    }
    return out;
}

// Returns true on an empty stack too, so a closing tag with nothing open vanishes instead of
// showing as text.
bool pop(QStringList &stack)
{
    if (!stack.isEmpty())
        stack.removeLast();
    return true;
}

bool pop(int &depth)
{
    if (depth > 0)
        --depth;
    return true;
}

// Applies one tag; false when it is not a tag of the markup and shows as text.
bool apply_tag(Styles &styles, const QString &tag)
{
    if (tag == QLatin1String("b"))
        return ++styles.bold, true;
    if (tag == QLatin1String("/b"))
        return pop(styles.bold);
    if (tag == QLatin1String("i"))
        return ++styles.italic, true;
    if (tag == QLatin1String("/i"))
        return pop(styles.italic);
    if (tag == QLatin1String("u"))
        return ++styles.underline, true;
    if (tag == QLatin1String("/u"))
        return pop(styles.underline);
    if (tag == QLatin1String("s"))
        return ++styles.strike, true;
    if (tag == QLatin1String("/s"))
        return pop(styles.strike);
    if (tag == QLatin1String("sub") || tag == QLatin1String("sup")) {
        styles.script << (tag == QLatin1String("sub") ? QStringLiteral("sub") : QStringLiteral("super"));
        return true;
    }
    // Both closing tags pop the same stack, so either one ends the most recent script style.
    if (tag == QLatin1String("/sub") || tag == QLatin1String("/sup"))
        return pop(styles.script);
    if (tag == QLatin1String("/font") || tag == QLatin1String("/font_family"))
        return pop(styles.font);
    if (tag == QLatin1String("/size"))
        return pop(styles.size);
    if (tag == QLatin1String("/color"))
        return pop(styles.color);
    if (tag == QLatin1String("/ref"))
        return pop(styles.ref);
    if (tag == QLatin1String("/anchor"))
        return true;

    const qsizetype equals = tag.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    const QString option = tag.left(equals);
    const QString value = tag.mid(equals + 1);
    if (option == QLatin1String("font") || option == QLatin1String("font_family")) {
        // The family sits between single quotes within a double-quoted attribute: escaping covers
        // the double quote, and removing the apostrophe keeps the name from ending early.
        styles.font << font_family(value).toHtmlEscaped().remove(QLatin1Char('\''));
        return true;
    }
    if (option == QLatin1String("size")) {
        const QString px = css_size(value);
        if (px.isEmpty())
            return false;
        styles.size << px;
        return true;
    }
    if (option == QLatin1String("color")) {
        const QString color = css_color(value);
        if (color.isEmpty())
            return false;
        styles.color << color;
        return true;
    }
    if (option == QLatin1String("ref")) {
        styles.ref << value;
        return true;
    }
    return option == QLatin1String("anchor");  // a position marker: no text of its own
}

}  // namespace

QString markup_to_rich_text(const QString &markup)
{
    // Brackets are excluded inside a tag, so in "[[b]" only "[b]" matches and the first bracket
    // stays text.
    static const QRegularExpression tag_pattern(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    Styles styles;
    QString out;
    QString pending;  // plain text waiting for the current style

    auto flush = [&]() {
        // Adjacent tags with no text between them produce no empty spans.
        if (pending.isEmpty())
            return;
        QString segment = escaped_segment(pending);
        pending.clear();
        const QString css = styles.css();
        if (!css.isEmpty())
            segment = QStringLiteral("<span style=\"") + css + QStringLiteral("\">") + segment + QStringLiteral("</span>");
        if (!styles.ref.isEmpty())
            segment = QStringLiteral("<a href=\"") + styles.ref.constLast().toHtmlEscaped() + QStringLiteral("\">") + segment
                + QStringLiteral("</a>");
        out += segment;
    };

    qsizetype at = 0;
    for (auto it = tag_pattern.globalMatch(markup); it.hasNext();) {
        const auto match = it.next();
        pending += markup.mid(at, match.capturedStart() - at);
        at = match.capturedEnd();
        // apply_tag works on a copy: flush must still see the old styles, and they are replaced
        // only once the waiting text is out.
        Styles before = styles;
        if (apply_tag(before, match.captured(1))) {
            flush();
            styles = before;
        } else {
            pending += match.captured(0);
        }
    }
    pending += markup.mid(at);
    flush();
    return out;
}
