/*
 * Lets the user pick a click sound or a language and applies the choice at Save. Both popups take
 * the stored key when built, and chosen_key replaces it with the selected row's value when
 * save_form runs. They differ in order: a language is switched before it is stored, while a sound
 * is checked, stored and then loaded by rebuilding the engine, with the old record put back if
 * that throws. The functions the application supplies are held in one shared struct, and each is
 * tested before its call.
 */
#include "appcode/forms/popups/choice_popups.h"

#include "appcode/const.h"
#include "appcode/forms/form_rows.h"
#include "appcode/log/log.h"
#include "appcode/playing/click_engine.h"
#include "appcode/queries/setting.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/clickers/sound_player.h"
#include "appcode/utils/wav_reader.h"
#include "kivy_translate/kvtranslate.h"

#include <QFile>

#include <exception>
#include <memory>

namespace {

ChoicePopupServices &services()
{
    // Built on first use, so installing the functions does not depend on the order in which static
    // objects start.
    static ChoicePopupServices instance;
    return instance;
}

std::shared_ptr<SettingQueries> setting_queries()
{
    SettingsService *settings = SettingsService::instance();
    // The running service's own query object is preferred; a separate one is made only when there
    // is no service or it has none.
    if (settings && settings->queries)
        return settings->queries;
    return std::make_shared<SettingQueries>();
}

}  // namespace

void set_choice_popup_services(ChoicePopupServices value)
{
    services() = std::move(value);
}

const ChoicePopupServices &choice_popup_services()
{
    return services();
}

void ChoicePopup::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

void ChoicePopup::set_selected_key(const QString &value)
{
    if (value == selected_key_)
        return;
    selected_key_ = value;
    emit selected_key_changed();
}

void ChoicePopup::set_selector(QQuickItem *value)
{
    if (value == selector_)
        return;
    selector_ = value;
    emit selector_changed();
}

QString ChoicePopup::chosen_key()
{
    if (selector_) {
        // With no selected row the key stays as it was; with several, the last child wins.
        for (QQuickItem *child : selector_->childItems()) {
            auto *row = qobject_cast<SelectRow *>(child);
            if (row && row->selected())
                set_selected_key(row->value());
        }
    }
    return selected_key_;
}

// ---- click sound ---------------------------------------------------------------------------------

PopupSelectClickSound::PopupSelectClickSound(QQuickItem *parent)
    : ChoicePopup(parent), missing_module_(AudioSinkPlayer::module_missing())
{
    // Without a running service the key stays empty.
    if (SettingsService *settings = SettingsService::instance()) {
        const QVariantMap sound = settings->stored_map(QStringLiteral("sound_settings"));
        set_selected_key(sound.value(QStringLiteral("sample_name")).toString());
    }
}

QVariantList PopupSelectClickSound::choices() const
{
    QVariantList rows;
    // Label and stored value are the same text here, unlike in the language rows.
    for (const auto &[value, member] : Const::ChoicesSampleNameEnum::choices())
        rows.append(QVariant(QVariantList{value, value}));
    return rows;
}

QString PopupSelectClickSound::sound_set_problem(const QString &sample_name)
{
    // The name is checked before it becomes part of a path.
    if (!Const::ChoicesSampleNameEnum::has_value(sample_name))
        return Trans::_("Unknown click sound") + QStringLiteral(": ") + sample_name;
    for (const auto &[strength, pattern] : Const::SOUND_TABLE()) {
        const QString path = sound_path(pattern, sample_name);
        try {
            // The samples are thrown away: the file is read only to see whether reading throws.
            // The first failure ends the search and names its path.
            read_float32_wav(QFile::encodeName(path).toStdString());
        } catch (const std::exception &e) {
            return Trans::_("Cannot load click sound") + QStringLiteral(": ") + path;
        }
    }
    return {};
}

void PopupSelectClickSound::save_form()
{
    const QString sample_name = chosen_key();
    // A set that cannot be loaded is never stored: the previous set and its engine stay.
    const QString problem = sound_set_problem(sample_name);
    if (!problem.isEmpty()) {
        debug_print(problem);
        if (services().show_error)
            services().show_error(problem);
        return;
    }
    // These live outside the try block because the handler needs them to undo the write.
    std::shared_ptr<SettingQueries> queries;
    nlohmann::ordered_json previous;
    bool stored = false;
    try {
        queries = setting_queries();
        previous = queries->get_setting(QStringLiteral("sound_settings"));
        // Assigning a key to a JSON array or string would throw, so anything but an object is
        // replaced by an empty one.
        if (!previous.is_object())
            previous = nlohmann::ordered_json::object();
        // A copy, so the record's other keys are kept and previous stays untouched for the way
        // back.
        nlohmann::ordered_json record = previous;
        record["sample_name"] = sample_name.toStdString();
        stored = queries->update_settings({{"sound_settings", record}});
        // The rebuild reads the stored settings, so it has to follow the write.
        if (services().rebuild_click_engine)
            services().rebuild_click_engine();
    } catch (const std::exception &e) {
        debug_print(QString::fromUtf8(e.what()));
        // The engine could not take the new set: the old one goes back, stored and playing.
        if (stored && queries) {
            // An exception before the write finished leaves stored false, and this step is
            // skipped. A failure during the undo itself is only logged.
            try {
                queries->update_settings({{"sound_settings", previous}});
                if (services().rebuild_click_engine)
                    services().rebuild_click_engine();
            } catch (const std::exception &again) {
                debug_print(QString::fromUtf8(again.what()));
            }
        }
        if (services().show_error)
            services().show_error(Trans::_("Cannot load click sound") + QStringLiteral(": ") + sample_name);
        return;
    }
    dismiss();
}

// ---- language ------------------------------------------------------------------------------------

PopupSelectLanguage::PopupSelectLanguage(QQuickItem *parent) : ChoicePopup(parent)
{
    if (SettingsService *settings = SettingsService::instance())
        set_selected_key(settings->settings().value(QStringLiteral("lang")).toString());
}

QVariantList PopupSelectLanguage::choices() const
{
    QVariantList rows;
    // The enum's value is the label, its member the code that is stored.
    for (const auto &[value, member] : Const::ChoicesLanguageEnum::choices())
        rows.append(QVariant(QVariantList{value, member}));
    return rows;
}

void PopupSelectLanguage::save_form()
{
    const QString code = chosen_key();
    try {
        // The switch comes first and the code is stored only after it worked, so a catalogue
        // that cannot be loaded never becomes the language of the next start.
        if (services().switch_language)
            services().switch_language(code);
        setting_queries()->update_settings({{"lang", code.toStdString()}});
    } catch (const std::exception &e) {
        debug_print(QString::fromUtf8(e.what()));
        return;
    }
    dismiss();
}
