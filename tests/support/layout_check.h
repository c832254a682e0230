#pragma once
// What a musician would see wrong in a window: a control without a size or outside the window, a
// label of ours cut short or broken inside a word, a list too short to show one row, the
// on-screen keyboard under the form whose field it types into. Walks the whole scene generically.

#include <QFontMetricsF>
#include <QJSValue>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>

namespace layout_check {

// An item as a failure names it: its QML file and id (or objectName), and its text if it has one.
inline QString item_key(const QQuickItem *item)
{
    const QQmlContext *context = qmlContext(item);
    QString id = context ? context->nameForObject(const_cast<QQuickItem *>(item)) : QString();
    if (id.isEmpty())
        id = item->objectName();
    const QString file = context ? context->baseUrl().fileName() : QString();
    return file + QLatin1Char(':') + id;
}

inline QString describe(const QQuickItem *item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.section(QStringLiteral("_QML"), 0, 0);
    QString name = item_key(item);
    // Items without a name of their own are placed by their nearest named ancestor.
    for (const QQuickItem *up = item->parentItem(); up && name.endsWith(QLatin1Char(':')); up = up->parentItem())
        if (!item_key(up).endsWith(QLatin1Char(':')))
            name += QStringLiteral(" in ") + item_key(up);
    QString text;
    if (item->metaObject()->indexOfProperty("text") >= 0) {
        text = item->property("text").toString();
        if (Qt::mightBeRichText(text)) {
            QTextDocument plain;
            plain.setHtml(text);
            text = plain.toPlainText();
        }
        text = text.left(60);
    }
    return type + QLatin1Char(' ') + name + (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"'));
}

inline qreal shown_opacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

inline bool is_shown(const QQuickItem *item)
{
    return item->isVisible() && shown_opacity(item) > 0.01;
}

inline bool clipped_by_ancestor(const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip())
            return true;
    return false;
}

// Inside a clipping ancestor (a scrolled list, a flickable form) and wholly out of its view.
inline bool scrolled_away(const QQuickItem *item)
{
    const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).intersects(own))
            return true;
    return false;
}

inline bool is_control(const QQuickItem *item)
{
    return item->inherits("QQuickControl") || item->inherits("QQuickMouseArea") || item->inherits("QQuickTextInput")
           || item->inherits("QQuickTextEdit") || item->inherits("QQuickFlickable");
}

// The font a Text really drew with: a Text that shrinks to fit reports its fitted size here.
inline QFont drawn_font(const QQuickItem *text)
{
    QFont font = text->property("font").value<QFont>();
    if (text->property("fontSizeMode").toInt() == 0)  // Text.FixedSize
        return font;
    const QJSValue info = text->property("fontInfo").value<QJSValue>();
    const int pixels = info.property(QStringLiteral("pixelSize")).toInt();
    if (pixels > 0)
        font.setPixelSize(pixels);
    return font;
}

inline qreal text_width(const QQuickItem *text)
{
    return text->width() - text->property("leftPadding").toReal() - text->property("rightPadding").toReal();
}

// The first place where the text, laid out at its drawn size in its width, breaks a line inside a
// word; -1 when every break falls where lines may break.
inline int break_inside_word(const QQuickItem *text, int wrap)
{
    const QString source = text->property("text").toString();
    const int format = text->property("textFormat").toInt();  // Text.PlainText 0, RichText 1, AutoText 2, StyledText 4
    const bool rich = format == 1 || format == 4 || (format == 2 && Qt::mightBeRichText(source));
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(drawn_font(text));
    QTextOption option;
    option.setWrapMode(static_cast<QTextOption::WrapMode>(wrap));  // Text's wrap modes are QTextOption's
    document.setDefaultTextOption(option);
    if (rich)
        document.setHtml(source);
    else
        document.setPlainText(source);
    document.setTextWidth(std::max<qreal>(1, text_width(text)));
    (void)document.size();  // lays the document out
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QString line_text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line_text);
        for (int i = 0; layout && i + 1 < layout->lineCount(); ++i) {
            const int end = layout->lineAt(i).textStart() + layout->lineAt(i).textLength();
            breaks.setPosition(end);
            if (end > 0 && end < line_text.size() && !breaks.isAtBoundary())
                return end;
        }
    }
    return -1;
}

struct Rules
{
    // Items showing outside text (names, port names, server messages), by "File.qml:id" or
    // "File.qml:objectName": these may end in an ellipsis.
    QStringList may_elide;
};

inline void check_text(const QQuickItem *item, const Rules &rules, QStringList &faults)
{
    const QString text = item->property("text").toString();
    if (text.trimmed().isEmpty())
        return;
    const bool outside = rules.may_elide.contains(item_key(item));
    if (item->property("truncated").toBool() && !outside)
        faults << QStringLiteral("cut short (elided): ") + describe(item);
    const int wrap = item->property("wrapMode").toInt();  // Text.NoWrap 0
    if (wrap != 0) {
        const int at = break_inside_word(item, wrap);
        if (at >= 0)
            faults << QStringLiteral("broken inside a word at %1: ").arg(at) + describe(item);
    }
    if (!outside && !item->property("truncated").toBool()) {
        // A Text that scales itself down to its box is measured as drawn. An unwrapped rich text
        // line is as wide as it would be alone: its contentWidth can lag behind a resize.
        const bool rich_line = wrap == 0 && item->property("textFormat").toInt() == 1;  // Text.RichText
        const qreal content = rich_line ? item->implicitWidth() - item->property("leftPadding").toReal()
                                              - item->property("rightPadding").toReal()
                                        : item->property("contentWidth").toReal();
        const qreal drawn = content * item->scale();
        if (drawn > text_width(item) + 1)
            faults << QStringLiteral("runs out of its box (%1 wide in %2): ").arg(drawn).arg(text_width(item))
                          + describe(item);
    }
}

// The order in which two items are painted: true when `above` is painted over `below`.
inline bool painted_above(const QQuickItem *above, const QQuickItem *below)
{
    QList<const QQuickItem *> a, b;
    for (const QQuickItem *i = above; i; i = i->parentItem())
        a.prepend(i);
    for (const QQuickItem *i = below; i; i = i->parentItem())
        b.prepend(i);
    int common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    if (common == a.size())
        return false;  // `above` holds `below`: the child is painted over it
    if (common == b.size())
        return true;
    const QQuickItem *parent = a[common - 1];
    const QQuickItem *x = a[common], *y = b[common];
    if (x->z() != y->z())
        return x->z() > y->z();
    const QList<QQuickItem *> children = parent->childItems();
    return children.indexOf(const_cast<QQuickItem *>(x)) > children.indexOf(const_cast<QQuickItem *>(y));
}

inline void check_keyboard(QQuickWindow *window, QStringList &faults)
{
    // The stage unit's input panel, when the window has one and shows it.
    QQuickItem *panel = nullptr;
    std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
        if (panel)
            return;
        if (item->inherits("QtVirtualKeyboard::InputPanel")
            || QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("InputPanel"))) {
            panel = item;
            return;
        }
        for (QQuickItem *child : item->childItems())
            find(child);
    };
    find(window->contentItem());
    if (!panel || !is_shown(panel) || panel->height() <= 0 || !panel->property("active").toBool())
        return;
    QQuickItem *field = window->activeFocusItem();
    if (!field)
        return;
    const QRectF keys = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    if (!painted_above(panel, field))
        faults << QStringLiteral("the keyboard lies under the form of ") + describe(field);
    const QRectF shown = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    if (shown.bottom() > keys.top() + 1)
        faults << QStringLiteral("the keyboard covers ") + describe(field);
}

inline void walk(QQuickItem *item, const QRectF &window_rect, const Rules &rules, QStringList &faults)
{
    if (!is_shown(item))
        return;
    if (is_control(item) || (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())) {
        if (!scrolled_away(item)) {
            if (item->width() < 1 || item->height() < 1)
                faults << QStringLiteral("no size (%1 x %2): ").arg(item->width()).arg(item->height()) + describe(item);
            else if (!clipped_by_ancestor(item)) {
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                if (!window_rect.adjusted(-1, -1, 1, 1).contains(box))
                    faults << QStringLiteral("outside the window (%1,%2 %3 x %4): ")
                                      .arg(box.x())
                                      .arg(box.y())
                                      .arg(box.width())
                                      .arg(box.height())
                                  + describe(item);
            }
        }
    }
    if (item->inherits("QQuickText") && !scrolled_away(item))
        check_text(item, rules, faults);
    if (item->inherits("QQuickItemView") && item->property("count").toInt() > 0) {
        QQuickItem *first = nullptr;
        QMetaObject::invokeMethod(item, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
        const qreal row = first ? first->height() : 0;
        if (item->height() + 0.5 < row)
            faults << QStringLiteral("a list %1 high for rows %2 high: ").arg(item->height()).arg(row) + describe(item);
    }
    for (QQuickItem *child : item->childItems())
        walk(child, window_rect, rules, faults);
}

// Every fault of the window as it is shown now, one line each.
inline QStringList find_faults(QQuickWindow *window, const Rules &rules)
{
    QStringList found;
    walk(window->contentItem(), QRectF(0, 0, window->width(), window->height()), rules, found);
    check_keyboard(window, found);
    return found;
}

}  // namespace layout_check
