/*
 * Setters here return early on an equal value and otherwise store it before signalling, so a
 * binding that writes the same value back ends there. IfBlock moves visual children between its
 * container and a hidden shelf. The footswitch indicator folds its state and its disabled flag
 * into one colour, and presses leave it only as signals. The link label and the image tile hand
 * their address to open_link.
 */
#include "appcode/widgets/misc_widgets.h"

#include "appcode/log/log.h"
#include "appcode/utils/footswitch/footswitch_backend.h"
#include "appcode/utils/links.h"
#include "appcode/utils/markup.h"

#include <QDir>
#include <QJSEngine>

// ---- IfBlock -------------------------------------------------------------------------------------

IfBlock::IfBlock(QQuickItem *parent) : QQuickItem(parent), shelf_(new QQuickItem(this))
{
    // Effective visibility follows the visual parent, so children moved here vanish without their
    // own visible setting being changed.
    shelf_->setVisible(false);
}

void IfBlock::set_should_display(bool value)
{
    if (value == should_display_)
        return;
    should_display_ = value;
    emit should_display_changed();
    // While the layout is still being built, the children are not all there yet.
    if (isComponentComplete())
        update_visibility();
}

// Moves no children by itself: the next update_visibility works on the new container.
void IfBlock::set_container(QQuickItem *value)
{
    if (value == container_)
        return;
    container_ = value;
    emit container_changed();
}

// Children destroyed since they were taken out are skipped, so this can be shorter than the stored
// list.
QList<QObject *> IfBlock::saved_children() const
{
    QList<QObject *> children;
    for (const QPointer<QQuickItem> &child : saved_children_)
        if (child)
            children.append(child.data());
    return children;
}

void IfBlock::componentComplete()
{
    QQuickItem::componentComplete();
    // The layout has added the children; a false value takes them out now.
    if (!should_display_)
        update_visibility();
}

void IfBlock::update_visibility()
{
    if (!container_)
        return;
    if (!should_display_) {
        saved_children_.clear();
        // A copy of the list, because each setParentItem below takes an item out of the
        // container's own one.
        const QList<QQuickItem *> children = container_->childItems();
        for (QQuickItem *child : children) {
            saved_children_.append(child);
            child->setParentItem(shelf_);
        }
        emit saved_children_changed();
        return;
    }
    if (!container_->childItems().isEmpty())
        return;  // children added while hidden stay; the saved ones are not brought back over them
    // Reparenting appends, so walking in saved order restores it: A, B, C with B destroyed
    // meanwhile returns as A, C.
    for (const QPointer<QQuickItem> &child : std::as_const(saved_children_))
        if (child)
            child->setParentItem(container_);
}

// ---- HubMenuFootswitchButton ---------------------------------------------------------------------

HubMenuFootswitchButton::HubMenuFootswitchButton(QQuickItem *parent) : QQuickItem(parent)
{
    recolor();
}

QColor HubMenuFootswitchButton::mapping(const QVariant &state)
{
    if (!state.isValid())
        return QColor::fromRgbF(1, 1, 1, 0.3f);
    return state.toBool() ? QColor::fromRgbF(1, 0, 0, 1) : QColor::fromRgbF(1, 1, 1, 1);
}

void HubMenuFootswitchButton::set_connected(const QVariant &value)
{
    // Only none, false and true: a null from QML is none.
    const QVariant state = (value.isValid() && !value.isNull()) ? QVariant(value.toBool()) : QVariant();
    if (state.isValid() == connected_.isValid() && state == connected_)
        return;
    connected_ = state;
    // Receivers of this signal still read the old colour; color_changed follows from recolor if
    // the colour differs.
    emit connected_changed();
    recolor();
}

void HubMenuFootswitchButton::set_footswitch_disabled(bool value)
{
    if (value == footswitch_disabled_)
        return;
    footswitch_disabled_ = value;
    emit footswitch_disabled_changed();
    recolor();
}

void HubMenuFootswitchButton::set_backend(QObject *value)
{
    if (value == backend_)
        return;
    backend_ = value;
    emit backend_changed();
}

void HubMenuFootswitchButton::recolor()
{
    // A platform without the feature shows none, whatever a back-end reports.
    const QColor colour = mapping(footswitch_disabled_ ? QVariant() : connected_);
    // While disabled, a change from false to true maps to translucent white both times and signals
    // nothing.
    if (colour == color_)
        return;
    color_ = colour;
    emit color_changed();
}

void HubMenuFootswitchButton::toggle_connection()
{
    if (footswitch_disabled_ || !connected_.isValid())
        return;  // nothing to use, or an attempt is under way
    // Decided by the back-end's own flag, not by the colour.
    const auto *backend = qobject_cast<FootswitchBackend *>(backend_.data());
    // A null, destroyed or differently typed back-end gives a null pointer here and so leads to a
    // reconnect request.
    if (backend && backend->connected)
        emit disconnect_requested();
    else
        emit reconnect_requested();
}

// ---- HyperlinkLabel ------------------------------------------------------------------------------

HyperlinkLabel::HyperlinkLabel(QQuickItem *parent) : QQuickItem(parent) {}

void HyperlinkLabel::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    // Converted before the signal, since rich_text shares text_changed and is read again on it.
    rich_text_ = markup_to_html(text_);
    emit text_changed();
}

void HyperlinkLabel::set_url(const QString &value)
{
    if (value == url_)
        return;
    url_ = value;
    emit url_changed();
}

void HyperlinkLabel::set_custom_action(const QJSValue &value)
{
    // Functions compare by identity, so a new closure with the same body still replaces the old
    // one.
    if (value.strictlyEquals(custom_action_))
        return;
    custom_action_ = value;
    emit custom_action_changed();
}

void HyperlinkLabel::on_ref_press(const QString &ref)
{
    if (ref == QLatin1String("url")) {
        open_link(url_);
    } else if (ref == QLatin1String("action")) {
        if (!custom_action_.isCallable()) {
            debug_print("link label without an action");
            return;
        }
        const QJSValue result = custom_action_.call();
        // A throw in the script comes back as an error value, so it ends here as a printed line.
        if (result.isError())
            print_line(QStringLiteral("unexpected error handled: ") + result.toString());
    }
}

// ---- ClickableImageBox ---------------------------------------------------------------------------

ClickableImageBox::ClickableImageBox(QQuickItem *parent) : QQuickItem(parent) {}

void ClickableImageBox::set_url(const QString &value)
{
    if (value == url_)
        return;
    url_ = value;
    emit url_changed();
}

void ClickableImageBox::set_source(const QString &value)
{
    if (value == source_)
        return;
    source_ = value;
    emit source_changed();
}

QUrl ClickableImageBox::image() const
{
    if (source_.isEmpty())
        return {};
    // A drive letter parses as a scheme: "C:/a.png" has the scheme "c", one character, and is
    // treated as a file, while "qrc:/a.png" has three and passes through unchanged. An absolute
    // path stays as it is in absoluteFilePath.
    const QUrl given(source_);
    // A plain path is a file beside the program, not a resource of the layout.
    if (given.isRelative() || given.scheme().size() == 1)
        return QUrl::fromLocalFile(QDir::current().absoluteFilePath(source_));
    return given;
}

void ClickableImageBox::open_url()
{
    open_link(url_);
}
