/*
 * The view's mode is read once, at construction, and fixes both the handler and the item it works
 * on; a later change of the property is not followed. With any other mode, or no root, the handler
 * stays null and beats change nothing.
 */
#include "appcode/utils/clickers/visual_clicker.h"

#include "appcode/utils/misc.h"
#include "appcode/widgets/flashing_dots.h"

VisualClicker::VisualClicker(QObject *root) : root_(root)
{
    const QString mode = root ? root->property("metronome_mode").toString() : QString();
    if (mode == QLatin1String("metronome")) {
        debug_print("root to metronom");
        flashing_function_ = &VisualClicker::handle_metronome_flashing_dots;
        flashing_container_ = root->findChild<QQuickItem *>(QStringLiteral("layout_metronome_flashing_points"));
    } else if (mode == QLatin1String("concert")) {
        debug_print("root to koncert");
        flashing_function_ = &VisualClicker::handle_concert_flashing_dot;
        flashing_container_ = root->findChild<QQuickItem *>(QStringLiteral("layout_concert_flashing_point"));
    } else {
        debug_print("root nie ma punktów");
    }
}

void VisualClicker::update(int count, int strength)
{
    if (flashing_function_)
        (this->*flashing_function_)(count, strength);
}

void VisualClicker::handle_metronome_flashing_dots(int count, int /*strength: a row dot keeps its own*/)
{
    if (!flashing_container_ || count < 1)
        return;
    int seen = 0;
    const QList<QQuickItem *> children = flashing_container_->childItems();
    for (QQuickItem *child : children) {
        auto *dot = qobject_cast<FlashingPointLabelBase *>(child);
        // Only children that are dots are counted. For beat 3 and the children dot, spacer, dot,
        // dot, the fourth child lights up. A beat beyond the last dot lights none.
        if (dot && ++seen == count) {
            dot->lit_now();
            return;
        }
    }
}

void VisualClicker::handle_concert_flashing_dot(int /*count*/, int strength)
{
    // Here the container itself is the dot. If it was not found or is already destroyed, the cast
    // gives null and the beat is skipped.
    if (auto *dot = qobject_cast<FlashingPointLabelBase *>(flashing_container_.data()))
        dot->blink_now(strength);
}
