/*
 * Finds the translatable texts in QML source and writes such a list as PO entries. The source is
 * first split into one flat token list, and the calls are then matched as short token patterns, so
 * a quote or bracket inside a comment or a regular expression cannot pass for a call. The lexer's
 * reading methods share one position, line counter and brace depth, and each starts where the
 * previous one stopped. Malformed source is never reported: an open string ends with its line, an
 * open comment or template with the source.
 */
#include "kivy_translate/tools/qml_texts.h"

#include <QHash>
#include <QStringList>

namespace kivy_translate {

namespace {

// Template and Other tokens carry no value. They are still recorded because they separate their
// neighbours in the token patterns and because a slash after one of them divides.
enum class Kind { Name, Text, Template, Punct, Other };

struct Token
{
    Kind kind;
    QString value;  // a name, a punctuator, or a string literal's decoded text
    int line;
};

// Splits QML/JavaScript source into the tokens the two call forms need. Only as much of the
// language as keeps literals, comments and regular expressions apart is understood.
class Lexer
{
public:
    explicit Lexer(const QString &source) : s_(source) {}

    // Meant for one call per lexer, since position, depth and tokens are not reset. The order of
    // the tests matters: comments are tried before the regular expression, which begins with the
    // same slash.
    QList<Token> run()
    {
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_);
            // Tested before isSpace(), which also accepts a newline and would leave it uncounted.
            if (c == QLatin1Char('\n')) {
                ++line_;
                ++i_;
            } else if (c.isSpace()) {
                ++i_;
            } else if (starts_with(u"//")) {
                // Stops in front of the newline so that the loop above counts it.
                while (i_ < s_.size() && s_.at(i_) != QLatin1Char('\n'))
                    ++i_;
            } else if (starts_with(u"/*")) {
                skip_block_comment();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Taken before the string is read, because a continued line inside the literal
                // advances line_.
                const int line = line_;
                push(Kind::Text, read_string(c), line);
            } else if (c == QLatin1Char('`')) {
                ++i_;
                read_template_text();
            } else if (c == QLatin1Char('{')) {
                ++depth_;
                push(Kind::Punct, c, line_);
                ++i_;
            } else if (c == QLatin1Char('}')) {
                ++i_;
                // Equal depth means that no brace opened inside the substitution is still open.
                // With a substitution opened at depth 3, an inner object literal raises the depth
                // to 4, its closing brace lowers it to 3, and the next closing brace ends the
                // substitution.
                if (!templates_.isEmpty() && templates_.last() == depth_) {
                    templates_.removeLast();  // the end of a `${...}`: the template's text goes on
                    read_template_text();
                } else {
                    --depth_;
                    push(Kind::Punct, c, line_);
                }
            } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
                const qsizetype start = i_;
                while (i_ < s_.size()
                       && (s_.at(i_).isLetterOrNumber() || s_.at(i_) == QLatin1Char('_') || s_.at(i_) == QLatin1Char('$')))
                    ++i_;
                push(Kind::Name, s_.mid(start, i_ - start), line_);
            } else if (c.isDigit()) {
                while (i_ < s_.size() && (s_.at(i_).isLetterOrNumber() || s_.at(i_) == QLatin1Char('.')))
                    ++i_;
                push(Kind::Other, QString(), line_);
            } else if (c == QLatin1Char('/') && regex_may_start()) {
                skip_regex();
                push(Kind::Other, QString(), line_);
            } else {
                push(Kind::Punct, c, line_);
                ++i_;
            }
        }
        return tokens_;
    }

private:
    // Near the end of the source the remaining view is shorter than the text, so the answer is
    // simply false.
    bool starts_with(const char16_t *text) const { return QStringView(s_).mid(i_).startsWith(QStringView(text)); }

    void push(Kind kind, const QString &value, int line) { tokens_.append({kind, value, line}); }

    void skip_block_comment()
    {
        i_ += 2;
        while (i_ < s_.size() && !starts_with(u"*/")) {
            if (s_.at(i_) == QLatin1Char('\n'))
                ++line_;
            ++i_;
        }
        // In an unterminated comment this moves i_ past the end, which ends the loop in run().
        i_ += 2;
    }

    // After an operator, an opening bracket or certain keywords a slash opens a regular
    // expression; after a value it divides.
    bool regex_may_start() const
    {
        if (tokens_.isEmpty())
            return true;
        const Token &last = tokens_.last();
        if (last.kind == Kind::Punct)
            return !(last.value == QLatin1String(")") || last.value == QLatin1String("]")
                     || last.value == QLatin1String("}"));
        static const QStringList keywords{"return",     "typeof", "case",   "do",   "else", "in",
                                          "instanceof", "new",    "delete", "void", "throw"};
        return last.kind == Kind::Name && keywords.contains(last.value);
    }

    void skip_regex()
    {
        ++i_;
        // Inside square brackets a slash is an ordinary character, so the first slash within
        // /[/"]+/ does not end the expression and the quote does not open a string.
        bool in_class = false;
        while (i_ < s_.size() && s_.at(i_) != QLatin1Char('\n')) {
            const QChar c = s_.at(i_++);
            if (c == QLatin1Char('\\'))
                ++i_;
            else if (c == QLatin1Char('['))
                in_class = true;
            else if (c == QLatin1Char(']'))
                in_class = false;
            else if (c == QLatin1Char('/') && !in_class)
                break;
        }
        while (i_ < s_.size() && s_.at(i_).isLetter())  // flags
            ++i_;
    }

    // Reads one escape sequence after its backslash and appends what it stands for.
    void read_escape(QString &out)
    {
        if (i_ >= s_.size())
            return;
        const QChar c = s_.at(i_++);
        // Decodes exactly count hexadecimal digits as one code point. On failure it consumes and
        // appends nothing, so the caller can keep the letter: \xZZ gives x, and ZZ follows as
        // ordinary text.
        const auto hex = [&](qsizetype count) {
            if (count <= 0 || i_ + count > s_.size())
                return false;
            bool ok = false;
            const uint value = s_.mid(i_, count).toUInt(&ok, 16);
            if (!ok)
                return false;
            i_ += count;
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&value), 1);
            return true;
        };
        switch (c.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            return;
        case 't':
            out += QLatin1Char('\t');
            return;
        case 'r':
            out += QLatin1Char('\r');
            return;
        case 'b':
            out += QLatin1Char('\b');
            return;
        case 'f':
            out += QLatin1Char('\f');
            return;
        case 'v':
            out += QLatin1Char('\v');
            return;
        case '0':
            out += QChar(u'\0');
            return;
        case 'x':
            if (!hex(2))
                out += c;
            return;
        case 'u':
            if (i_ < s_.size() && s_.at(i_) == QLatin1Char('{')) {
                const qsizetype close = s_.indexOf(QLatin1Char('}'), i_);
                ++i_;
                if (close < 0 || !hex(close - i_))
                    out += c;
                else
                    ++i_;
            } else if (!hex(4)) {
                out += c;
            }
            return;
        // A carriage return and line feed pair is one line break, so both are consumed and the
        // line is counted once.
        case '\r':
            if (i_ < s_.size() && s_.at(i_) == QLatin1Char('\n'))
                ++i_;
            ++line_;  // a continued line
            return;
        case '\n':
            ++line_;
            return;
        default:
            out += c;
            return;
        }
    }

    QString read_string(QChar quote)
    {
        ++i_;
        QString text;
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_);
            if (c == quote) {
                ++i_;
                break;
            }
            // The newline stays unread, so run() counts it and goes on with code on the next line.
            if (c == QLatin1Char('\n'))
                break;  // unterminated: the line ends it
            ++i_;
            if (c == QLatin1Char('\\'))
                read_escape(text);
            else
                text += c;
        }
        return text;
    }

    // Template text up to its closing backquote, or up to a `${`, whose code is then read as
    // code until its closing brace brings us back here.
    void read_template_text()
    {
        // Pushed on each entry, also when the text resumes after a substitution. A call whose
        // argument is a template therefore never shows a Text token there and is not collected.
        push(Kind::Template, QString(), line_);
        // Escapes are decoded only to step over them: an escaped backquote must not close the
        // template, nor an escaped dollar sign open a substitution.
        QString ignored;
        while (i_ < s_.size()) {
            const QChar c = s_.at(i_);
            if (c == QLatin1Char('`')) {
                ++i_;
                return;
            }
            if (starts_with(u"${")) {
                i_ += 2;
                // The opening brace is not added to depth_, so the matching closing brace is
                // recognised by the depth being unchanged. A stack is needed because the code
                // inside may hold another template.
                templates_.append(depth_);
                return;
            }
            ++i_;
            if (c == QLatin1Char('\n'))
                ++line_;
            else if (c == QLatin1Char('\\'))
                read_escape(ignored);
        }
    }

    // A reference, so the source must outlive the lexer; the tokens own their strings.
    const QString &s_;
    qsizetype i_ = 0;
    int line_ = 1;
    int depth_ = 0;         // braces opened in code
    QList<int> templates_;  // the brace depth at each open `${`
    QList<Token> tokens_;
};

// Positions outside the list give false, which lets callers look behind the first token and beyond
// the last without checks of their own.
bool is(const QList<Token> &tokens, qsizetype at, Kind kind, const char *value = nullptr)
{
    return at >= 0 && at < tokens.size() && tokens.at(at).kind == kind
           && (!value || tokens.at(at).value == QLatin1String(value));
}

// Works on UTF-8 bytes, leaving multi-byte characters as they are and escaping what would break a
// quoted PO line.
QByteArray po_quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const char byte : text.toUtf8()) {
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\v':
            out += "\\v";
            break;
        default:
            // The cast keeps bytes above 0x7F from comparing as negative where char is signed.
            // Three octal digits are written so that a following digit is not absorbed: byte 1
            // before the character 7 becomes \0017.
            if (uchar(byte) < 0x20)
                out += '\\' + QByteArray::number(uchar(byte), 8).rightJustified(3, '0');
            else
                out += byte;
        }
    }
    return out + '"';
}

}  // namespace

QList<QmlText> qml_texts(const QString &source)
{
    const QList<Token> tokens = Lexer(source).run();
    QList<QmlText> found;
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        // Only the last name before the dot is checked, so app.trans.get matches as well as
        // trans.get.
        const bool table_lookup = is(tokens, at, Kind::Name, "get") && is(tokens, at - 1, Kind::Punct, ".")
                                  && is(tokens, at - 2, Kind::Name, "trans");
        const bool translate_call = is(tokens, at, Kind::Name, "_");
        if (!(table_lookup || translate_call) || !is(tokens, at + 1, Kind::Punct, "("))
            continue;
        qsizetype next = at + 2;
        if (!is(tokens, next, Kind::Text))
            continue;  // a name or an expression: nothing the tool can know
        // The line stays that of the first literal, even when joined literals continue on later
        // lines.
        QmlText message{tokens.at(next).value, tokens.at(next).line};
        // Each round takes a plus sign and the literal after it. "a" + "b" gives ab; in "a" + name
        // the loop stops before the plus sign, the closing bracket test below fails, and the
        // partial text is dropped.
        while (is(tokens, next + 1, Kind::Punct, "+") && is(tokens, next + 2, Kind::Text)) {
            next += 2;
            message.text += tokens.at(next).value;
        }
        // The empty text is the catalogue's header, never a message.
        if (is(tokens, next + 1, Kind::Punct, ")") && !message.text.isEmpty())
            found.append(message);
    }
    return found;
}

QByteArray po_of_texts(const QString &path, const QList<QmlText> &texts)
{
    // The hash has no dependable order, so first appearances are listed here and the same texts
    // give the same output.
    QStringList order;
    QHash<QString, QList<int>> lines;
    for (const QmlText &text : texts) {
        // Must come before the append below, whose operator[] creates the entry.
        if (!lines.contains(text.text))
            order << text.text;
        lines[text.text] << text.line;
    }
    QByteArray po;
    for (const QString &text : order) {
        po += "#:";
        for (const int line : lines.value(text))
            po += ' ' + path.toUtf8() + ':' + QByteArray::number(line);
        po += "\nmsgid " + po_quoted(text) + "\nmsgstr \"\"\n\n";
    }
    return po;
}

}  // namespace kivy_translate
