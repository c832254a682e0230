/*
 * Carries a setup map between its owner and the popup's working copy through two callbacks, and
 * holds the state of the switch rows. Opening pulls the owner's map in, select and disable push
 * one out, dismiss only closes. Setters ignore an equal value, so a signal means a change.
 */
#include "appcode/forms/popups/training_mode.h"

TrainingPopupState::TrainingPopupState(SetupReader read_setup, SetupWriter write_setup, QObject *parent)
    : QObject(parent), read_setup_(std::move(read_setup)), write_setup_(std::move(write_setup))
{
}

void TrainingPopupState::open()
{
    // Emitted before the setup is read: a handler of is_open_changed still sees the previous
    // working copy.
    set_open(true);
    if (read_setup_)
        set_setup(read_setup_());
}

void TrainingPopupState::select()
{
    if (write_setup_)
        write_setup_(setup_);
    // Cleared only after the writer has had the map.
    set_setup({});
    set_open(false);
}

void TrainingPopupState::disable()
{
    if (write_setup_)
        write_setup_({});
    set_open(false);
}

void TrainingPopupState::dismiss()
{
    set_open(false);
}

void TrainingPopupState::set_setup(const QVariantMap &value)
{
    if (value == setup_)
        return;
    setup_ = value;
    emit setup_changed();
}

void TrainingPopupState::set_open(bool value)
{
    if (value == is_open_)
        return;
    is_open_ = value;
    emit is_open_changed();
}

TrainingSwitchDescription::TrainingSwitchDescription(QQuickItem *parent) : QQuickItem(parent) {}

const QVariantMap &TrainingSwitchDescription::setup()
{
    static const QVariantMap empty;
    return empty;
}

void TrainingSwitchDescription::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void TrainingSwitchDescription::set_setting_name(const QString &value)
{
    if (value == setting_name_)
        return;
    setting_name_ = value;
    emit setting_name_changed();
}

void TrainingSwitchDescription::set_switch_state(const QVariant &value)
{
    // Validity is compared too, so going from undefined to false counts as a change.
    if (value == switch_state_ && value.isValid() == switch_state_.isValid())
        return;
    switch_state_ = value;
    emit switch_state_changed();
}

void TrainingSwitchDescription::set_w_root(TrainingPopupState *value)
{
    if (value == w_root_)
        return;
    w_root_ = value;
    emit w_root_changed();
}

void TrainingSwitchDescription::componentComplete()
{
    QQuickItem::componentComplete();
    // The map is empty, so the row starts from default_value, replacing any state set earlier.
    set_switch_state(setup().value(setting_name_, default_value));
}
