#include "appcode/widgets/flashing_dots.h"

#include "appcode/utils/misc.h"
#include "main_app.h"

#include <QDir>
#include <QFontDatabase>
#include <QTimer>

namespace {
// A dot is drawn whatever it is given: a strength outside the palette shows strength 0's colours,
// and before the palette exists the dot has no colour.
QColor dot_color(int strength, bool lit)
{
    try {
        return get_flashing_dot_color(strength >= 0 && strength <= 3 ? strength : 0, lit);
    } catch (const std::out_of_range &) {
        return {};
    }
}
}  // namespace

FlashingPointLabelBase::FlashingPointLabelBase(QQuickItem *parent) : QQuickItem(parent)
{
    color_ = dot_color(strength_, lighted_up_);
}

QString FlashingPointLabelBase::icon_font_family()
{
    // Registered once, from the folder the program runs in; without the file the default font shows.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QDir::current().absoluteFilePath(QStringLiteral("res/vevadod.otf")));
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

void FlashingPointLabelBase::set_strength(int value)
{
    if (value == strength_)
        return;
    strength_ = value;
    emit strength_changed();
    recolor();
}

void FlashingPointLabelBase::set_index(int value)
{
    if (value == index_)
        return;
    index_ = value;
    emit index_changed();
}

void FlashingPointLabelBase::set_lighted_up(bool value)
{
    if (value == lighted_up_)
        return;
    lighted_up_ = value;
    emit lighted_up_changed();
    recolor();
}

void FlashingPointLabelBase::set_clickable(bool value)
{
    if (value == clickable_)
        return;
    clickable_ = value;
    emit clickable_changed();
}

void FlashingPointLabelBase::set_handler(QObject *value)
{
    if (value == handler_)
        return;
    handler_ = value;
    emit handler_changed();
}

void FlashingPointLabelBase::set_color(const QColor &value)
{
    if (value == color_)
        return;
    color_ = value;
    emit color_changed();
}

void FlashingPointLabelBase::recolor()
{
    set_color(dot_color(strength_, lighted_up_));
}

void FlashingPointLabelBase::lit()
{
    QMetaObject::invokeMethod(this, [this] { lit_now(); }, Qt::QueuedConnection);
}

void FlashingPointLabelBase::dimm_dot()
{
    QMetaObject::invokeMethod(this, [this] { dimm_dot_now(); }, Qt::QueuedConnection);
}

void FlashingPointLabelBase::blink(int strength)
{
    QMetaObject::invokeMethod(this, [this, strength] { blink_now(strength); }, Qt::QueuedConnection);
}

void FlashingPointLabelBase::lit_now()
{
    if (!parentItem())
        return;  // taken out of its row before the body ran
    dimm_all();
    set_lighted_up(true);
    recolor();
}

void FlashingPointLabelBase::dimm_all()
{
    QQuickItem *row = parentItem();
    if (!row)
        return;
    const QList<QQuickItem *> children = row->childItems();
    for (QQuickItem *child : children) {
        if (auto *dot = qobject_cast<FlashingPointLabelBase *>(child)) {
            dot->set_lighted_up(false);
            dot->recolor();
        }
    }
}

void FlashingPointLabelBase::dimm_dot_now()
{
    set_lighted_up(false);
    recolor();
}

void FlashingPointLabelBase::blink_now(int strength)
{
    set_lighted_up(true);
    set_color(dot_color(strength, true));
    // Each flash schedules its own dim; a later flash does not cancel an earlier one's.
    QTimer::singleShot(blink_ms, Qt::PreciseTimer, this, [this] { dimm_dot(); });
}

void FlashingPointLabelBase::on_release()
{
    if (!clickable_)
        return;
    const int next = strength_ > 2 ? 0 : strength_ + 1;
    set_strength(next);
    if (!handler_)
        return;
    // Written back whole, so the owner hears the change as it hears any other pattern change.
    QVariant pattern = handler_->property("clicks_params");
    if (pattern.metaType() == QMetaType::fromType<QList<int>>()) {
        QList<int> list = pattern.value<QList<int>>();
        if (index_ < 0 || index_ >= list.size())
            return;
        list[index_] = next;
        handler_->setProperty("clicks_params", QVariant::fromValue(list));
    } else {
        QVariantList list = pattern.toList();
        if (index_ < 0 || index_ >= list.size())
            return;
        list[index_] = next;
        handler_->setProperty("clicks_params", list);
    }
}
