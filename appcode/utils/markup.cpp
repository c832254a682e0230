#include "appcode/utils/markup.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace {

// The family of a font file named by a path relative to the working directory, registered once.
QString font_family(const QString &path)
{
    static QHash<QString, QString> families;
    const auto known = families.constFind(path);
    if (known != families.constEnd())
        return *known;
    const int id = QFontDatabase::addApplicationFont(QDir::current().absoluteFilePath(path));
    const QString family = id < 0 ? path : QFontDatabase::applicationFontFamilies(id).value(0, path);
    families.insert(path, family);
    return family;
}

// Spaces and line feeds keep their width, as the markup means them.
QString escape_plain(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
    html.replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return html;
}

struct OpenTag {
    QString name;
    QString closing;
};

// The HTML that opens a tag, or nothing for a tag or value the converter does not take.
bool open_html(const QString &name, const QString &value, QString &opening, QString &closing)
{
    static const QRegularExpression colour(QStringLiteral("^#?[0-9A-Fa-f]{3,8}$"));
    static const QRegularExpression size(QStringLiteral("^([0-9]+(\\.[0-9]+)?)(px|sp|dp)?$"));
    if (name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("u")) {
        if (!value.isNull())
            return false;
        opening = QLatin1Char('<') + name + QLatin1Char('>');
        closing = QStringLiteral("</") + name + QLatin1Char('>');
        return true;
    }
    if (name == QLatin1String("color") && colour.match(value).hasMatch()) {
        const QString hex = value.startsWith(QLatin1Char('#')) ? value : QLatin1Char('#') + value;
        opening = QStringLiteral("<font color=\"%1\">").arg(hex);
        closing = QStringLiteral("</font>");
        return true;
    }
    if (name == QLatin1String("size")) {
        const QRegularExpressionMatch match = size.match(value);
        if (!match.hasMatch())
            return false;
        opening = QStringLiteral("<span style=\"font-size:%1px\">").arg(match.captured(1));
        closing = QStringLiteral("</span>");
        return true;
    }
    if (name == QLatin1String("font") && !value.isEmpty()) {
        QString family = font_family(value).toHtmlEscaped();
        family.remove(QLatin1Char('\''));
        opening = QStringLiteral("<span style=\"font-family:'%1'\">").arg(family);
        closing = QStringLiteral("</span>");
        return true;
    }
    if (name == QLatin1String("ref") && !value.isEmpty()) {
        opening = QStringLiteral("<a href=\"%1\">").arg(value.toHtmlEscaped());
        closing = QStringLiteral("</a>");
        return true;
    }
    return false;
}

}  // namespace

QString markup_to_html(const QString &markup)
{
    static const QRegularExpression tag(QStringLiteral("\\[(/?)([a-z]+)(?:=([^\\]]*))?\\]"));
    QString html;
    QList<OpenTag> open;
    qsizetype position = 0;
    QRegularExpressionMatchIterator tags = tag.globalMatch(markup);
    while (tags.hasNext()) {
        const QRegularExpressionMatch match = tags.next();
        const bool is_closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2);
        QString replacement;
        bool taken = false;
        if (is_closing) {
            // Closes the innermost open tag of that name, and what was opened inside it.
            for (qsizetype i = open.size() - 1; i >= 0; --i) {
                if (open.at(i).name != name)
                    continue;
                while (open.size() > i)
                    replacement += open.takeLast().closing;
                taken = true;
                break;
            }
        } else {
            QString opening, closing;
            if (open_html(name, match.hasCaptured(3) ? match.captured(3) : QString(), opening, closing)) {
                replacement = opening;
                open.append({name, closing});
                taken = true;
            }
        }
        if (!taken)
            continue;  // not a tag of ours: it stays in the plain text
        html += escape_plain(markup.mid(position, match.capturedStart() - position));
        html += replacement;
        position = match.capturedEnd();
    }
    html += escape_plain(markup.mid(position));
    while (!open.isEmpty())
        html += open.takeLast().closing;
    return html;
}
