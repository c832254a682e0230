#pragma once
// The two choice popups of the settings tab: the click-sound set and the interface language.
// Each stores its value, re-initialises what depends on it, then dismisses itself; a failure on
// that way leaves it open with the user's choice.

#include "appcode/forms/form_mixins.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the popups need of the running program; the application installs these at its start.
struct ChoicePopupServices
{
    // Loads and installs a language; throws when its catalogue cannot be loaded, changing nothing.
    std::function<void(const QString &code)> switch_language;
    // Rebuilds the click engine from the stored sound settings; throws on failure.
    std::function<void()> rebuild_click_engine;
    // Lays the full-window error overlay.
    std::function<void(const QString &message)> show_error;
};
void set_choice_popup_services(ChoicePopupServices services);
const ChoicePopupServices &choice_popup_services();

// Base of both: a title, the key being chosen, and the selector whose rows are read at Save.
class ChoicePopup : public PopupFormMixin
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    Q_PROPERTY(QString selected_key READ selected_key WRITE set_selected_key NOTIFY selected_key_changed)
    // [label, value] pairs, one row each, in their order.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)
    // The layout's selector; its SelectRow children are read at Save.
    Q_PROPERTY(QQuickItem *selector READ selector WRITE set_selector NOTIFY selector_changed)
public:
    explicit ChoicePopup(QQuickItem *parent = nullptr) : PopupFormMixin(parent) {}

    QString title() const { return title_; }
    void set_title(const QString &value);
    QString selected_key() const { return selected_key_; }
    void set_selected_key(const QString &value);
    virtual QVariantList choices() const = 0;
    QQuickItem *selector() const { return selector_; }
    void set_selector(QQuickItem *value);

signals:
    void title_changed();
    void selected_key_changed();
    void selector_changed();

protected:
    // The value of the selected row, else the key taken at construction.
    QString chosen_key();

private:
    QString title_;
    QString selected_key_;
    QPointer<QQuickItem> selector_;
};

class PopupSelectClickSound : public ChoicePopup
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSelectClickSoundBase)
    // The previews' module file when it is not there to play them, else empty.
    Q_PROPERTY(QString missing_module READ missing_module CONSTANT)
public:
    explicit PopupSelectClickSound(QQuickItem *parent = nullptr);
    static inline const QString name = QStringLiteral("Click sound");

    QVariantList choices() const override;
    void save_form() override;

    // Why the set's three sounds cannot be used, or an empty text when all load.
    static QString sound_set_problem(const QString &sample_name);
    QString missing_module() const { return missing_module_; }

private:
    QString missing_module_;
};

class PopupSelectLanguage : public ChoicePopup
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupSelectLanguageBase)
public:
    explicit PopupSelectLanguage(QQuickItem *parent = nullptr);
    static inline const QString name = QStringLiteral("Languages");

    QVariantList choices() const override;
    void save_form() override;
};
