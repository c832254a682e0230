#include "appcode/utils/markup.h"

#include "appcode/ascii.h"

#include <QList>

#include <utility>

namespace {

struct Token
{
    enum Kind { Text, Open, Close };
    Kind kind = Text;
    QString name;    // tag name, for Open and Close
    QString source;  // as written
    QString html;    // what an Open tag becomes once it is known to be closed
    bool matched = false;
};

// The icon font is the only font the layouts name; its file is loaded under this family.
QString font_family(const QString &value)
{
    if (value == QLatin1String("res/vevadod.otf"))
        return QStringLiteral("vevadod");
    return {};
}

QString decode_entities(QString text)
{
    text.replace(QLatin1String("&bl;"), QLatin1String("["));
    text.replace(QLatin1String("&br;"), QLatin1String("]"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The tag values are read by hand rather than by regular expressions: the hub's captions are
// written at start-up, and the expression engine would be loaded for them alone.
// "color=#RRGGBB": the six digits, else nothing.
QStringView colour_value(QStringView body)
{
    const QStringView head = u"color=#";
    if (!body.startsWith(head) || body.size() != head.size() + 6
        || !ascii::all_of(body.mid(head.size()), ascii::is_hex_digit))
        return {};
    return body.mid(head.size());
}

// "size=N" or "size=N.N", then perhaps "dp" or "px": the number, else nothing.
QStringView size_value(QStringView body)
{
    const QStringView head = u"size=";
    if (!body.startsWith(head))
        return {};
    QStringView number = body.mid(head.size());
    if (number.endsWith(u"dp") || number.endsWith(u"px"))
        number.chop(2);
    const qsizetype dot = number.indexOf(u'.');
    if (!ascii::all_of(dot < 0 ? number : number.left(dot), ascii::is_digit)
        || (dot >= 0 && !ascii::all_of(number.mid(dot + 1), ascii::is_digit)))
        return {};
    return number;
}

// The opening HTML of a known tag, or an empty text when `body` (between the brackets) is none.
QString open_html(const QString &body, QString &name)
{
    if (body == QLatin1String("b") || body == QLatin1String("i") || body == QLatin1String("u")) {
        name = body;
        return QLatin1Char('<') + body + QLatin1Char('>');
    }
    if (const QStringView colour = colour_value(body); !colour.isEmpty()) {
        name = QStringLiteral("color");
        return QStringLiteral("<span style=\"color:#%1\">").arg(colour.toString().toLower());
    }
    if (const QStringView size = size_value(body); !size.isEmpty()) {
        name = QStringLiteral("size");
        return QStringLiteral("<span style=\"font-size:%1px\">").arg(size.toString());
    }
    if (body.startsWith(QLatin1String("font="))) {
        const QString family = font_family(body.mid(5));
        if (family.isEmpty())
            return {};
        name = QStringLiteral("font");
        return QStringLiteral("<span style=\"font-family:'%1'\">").arg(family);
    }
    if (body.startsWith(QLatin1String("ref=")) && body.size() > 4) {
        name = QStringLiteral("ref");
        return QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">").arg(body.mid(4).toHtmlEscaped());
    }
    return {};
}

QString close_html(const QString &name)
{
    if (name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("u"))
        return QStringLiteral("</") + name + QLatin1Char('>');
    if (name == QLatin1String("ref"))
        return QStringLiteral("</a>");
    return QStringLiteral("</span>");
}

bool is_closing_name(const QString &name)
{
    static const QStringList names{QStringLiteral("b"),     QStringLiteral("i"),    QStringLiteral("u"),
                                   QStringLiteral("color"), QStringLiteral("size"), QStringLiteral("font"),
                                   QStringLiteral("ref")};
    return names.contains(name);
}

QList<Token> tokenize(const QString &markup)
{
    QList<Token> tokens;
    auto add_text = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && tokens.last().kind == Token::Text)
            tokens.last().source += text;
        else
            tokens.append(Token{Token::Text, {}, text, {}, false});
    };
    qsizetype at = 0;
    while (at < markup.size()) {
        const qsizetype open = markup.indexOf(QLatin1Char('['), at);
        if (open < 0) {
            add_text(markup.mid(at));
            break;
        }
        add_text(markup.mid(at, open - at));
        const qsizetype end = markup.indexOf(QLatin1Char(']'), open + 1);
        if (end < 0) {
            add_text(markup.mid(open));
            break;
        }
        const QString body = markup.mid(open + 1, end - open - 1);
        const QString source = markup.mid(open, end - open + 1);
        QString name;
        if (body.startsWith(QLatin1Char('/')) && is_closing_name(body.mid(1))) {
            tokens.append(Token{Token::Close, body.mid(1), source, {}, false});
            at = end + 1;
        } else if (const QString html = open_html(body, name); !html.isEmpty()) {
            tokens.append(Token{Token::Open, name, source, html, false});
            at = end + 1;
        } else {
            // Not a tag: the bracket is text, and a tag may still start inside what followed it.
            add_text(QStringLiteral("["));
            at = open + 1;
        }
    }
    return tokens;
}

// Pairs each closing tag with the innermost open one of its name; anything else stays text, so
// the HTML always nests.
void match(QList<Token> &tokens)
{
    QList<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token &token = tokens[i];
        if (token.kind == Token::Open) {
            open.append(i);
        } else if (token.kind == Token::Close && !open.isEmpty() && tokens[open.last()].name == token.name) {
            tokens[open.takeLast()].matched = true;
            token.matched = true;
        }
    }
}

}  // namespace

QString markup_to_html(const QString &markup)
{
    QList<Token> tokens = tokenize(markup);
    match(tokens);
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Token &token : std::as_const(tokens)) {
        if (token.kind == Token::Text)
            html += decode_entities(token.source).toHtmlEscaped();
        else if (!token.matched)
            html += token.source.toHtmlEscaped();
        else if (token.kind == Token::Open)
            html += token.html;
        else
            html += close_html(token.name);
    }
    html += QStringLiteral("</span>");
    return html;
}

QString escape_markup(const QString &outside_text)
{
    QString text = outside_text;
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('['), QLatin1String("&bl;"));
    text.replace(QLatin1Char(']'), QLatin1String("&br;"));
    return text;
}
