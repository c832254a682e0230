/*
 * Looks a preference up in the stored map, then in the table of defaults. The latest object
 * constructed with a parent argument registers itself as the running one, and a new map is
 * announced by a single signal for all properties.
 */
#include "appcode/preferences/preferences.h"

#include "appcode/const.h"

namespace {
Preferences *kept = nullptr;
}

Preferences::Preferences(QObject *parent) : QObject(parent)
{
    kept = this;
}

Preferences::~Preferences()
{
    // A newer object may have taken the place since; its registration must survive this one's end.
    if (kept == this)
        kept = nullptr;
}

Preferences *Preferences::current()
{
    return kept;
}

const Preferences &Preferences::running()
{
    // The Defaults constructor does not register the object, so current() stays null while this
    // one serves.
    static const Preferences defaults{Defaults{}};
    return kept ? *kept : defaults;
}

bool Preferences::show_labels_on_icons() const
{
    const QVariant show = value(QStringLiteral("show_labels_on_icons"));
    return !show.isValid() || show.toBool();
}

QVariant Preferences::value(const QString &name) const
{
    const auto stored = stored_.constFind(name);
    // A stored entry wins even when its QVariant is invalid, which is why show_labels_on_icons()
    // tests for that.
    return stored != stored_.constEnd() ? *stored : default_value(name);
}

QVariant Preferences::default_value(const QString &name)
{
    for (const auto &[default_name, value] : Const::DEFAULT_PREFERENCES_VALUE())
        if (default_name == name)
            return value;
    return {};
}

void Preferences::set_stored(const QVariantMap &stored)
{
    if (stored == stored_)
        return;
    stored_ = stored;
    emit changed();
}
