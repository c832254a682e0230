#include "appcode/forms/popups/training_mode.h"

#include "appcode/views/metronome/mixin_training.h"

TrainingPopupState::TrainingPopupState(TrainingMixin *w_root, QObject *parent) : QObject(parent), w_root_(w_root) {}

void TrainingPopupState::open()
{
    set_open(true);
    if (w_root_)
        set_setup(w_root_->training_setup());
}

void TrainingPopupState::select()
{
    if (w_root_)
        w_root_->set_training_setup(setup_);
    set_setup({});
    set_open(false);
}

void TrainingPopupState::disable()
{
    if (w_root_)
        w_root_->set_training_setup({});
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
    set_switch_state(setup().value(setting_name_, default_value));
}
