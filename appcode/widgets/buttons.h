#pragma once
// The icon buttons: the captioned icon button and its two toggles, whose texts follow the language
// and the caption preference, and the sound preview button. The colour buttons, the plain icon
// buttons and the settings tile are layout alone (their QML files beside this one).

#include "appcode/services/shell_state.h"  // Relabelling

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ClickSoundPlayer;

// An icon in the icon font, inside a text with markup.
QString icon_markup(const QString &icon);
// Whether captions go under the icons: the preference "show_labels_on_icons", on unless stored off.
bool show_labels_on_icons();
// The captioned button's text: the icon, and with captions on a line feed at `interline_size` and
// the caption in grey at `label_size`. Icon and caption go in as they are, unescaped.
QString symbol_label_text(const QString &icon, const QString &label, int interline_size, int label_size, bool show_labels);

class SymbolLabelButton : public QQuickItem, public Relabelling
{
    Q_OBJECT
    Q_INTERFACES(Relabelling)
    QML_NAMED_ELEMENT(SymbolLabelButtonBase)
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY icon_changed)
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY label_changed)
    // The gap and the caption's size, font-scaled pixels (sp 18 and 11 at the default scale).
    Q_PROPERTY(int interline_size READ interline_size WRITE set_interline_size NOTIFY interline_size_changed)
    Q_PROPERTY(int label_size READ label_size WRITE set_label_size NOTIFY label_size_changed)
    // Colours the icon; the caption stays grey.
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)
    // The markup, rebuilt only by reset_label, and what the layout draws of it.
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(QString rich_text READ rich_text NOTIFY text_changed)

public:
    explicit SymbolLabelButton(QQuickItem *parent = nullptr);

    QString icon() const { return icon_; }
    void set_icon(const QString &value);
    QString label() const { return label_; }
    void set_label(const QString &value);
    int interline_size() const { return interline_size_; }
    void set_interline_size(int value);
    int label_size() const { return label_size_; }
    void set_label_size(int value);
    QColor color() const { return color_; }
    void set_color(const QColor &value);
    QString text() const { return text_; }
    QString rich_text() const { return rich_text_; }

    Q_INVOKABLE void reset_label() override;

signals:
    void icon_changed();
    void label_changed();
    void interline_size_changed();
    void label_size_changed();
    void color_changed();
    void text_changed();

protected:
    void componentComplete() override;
    // Runs once the layout has given the button its values: renders the first text.
    virtual void on_kv_post();
    // Takes the icon and colour of one (icon, colour) pair and renders; a malformed pair is skipped.
    void show_pair(const QVariant &pair);

private:
    QString icon_;
    QString label_;
    int interline_size_ = 18;
    int label_size_ = 11;
    QColor color_ = Qt::white;
    QString text_;
    QString rich_text_;
};

// Two pairs: the first while `enabled` is false, the second while it is true. The owner sets
// `enabled` from its own state; a press changes nothing here.
class SymbolLabelToggleButton : public SymbolLabelButton
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SymbolLabelToggleButtonBase)
    // Shadows the item's own `enabled`: a toggle is never switched off as an item.
    Q_PROPERTY(bool enabled READ enabled WRITE set_enabled NOTIFY enabled_changed)
    Q_PROPERTY(QVariantList values READ values WRITE set_values NOTIFY values_changed)

public:
    explicit SymbolLabelToggleButton(QQuickItem *parent = nullptr);

    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    QVariantList values() const { return values_; }
    void set_values(const QVariantList &value);

signals:
    void enabled_changed();
    void values_changed();

protected:
    void on_kv_post() override;

private:
    bool enabled_ = false;
    QVariantList values_;
};

// One or more pairs, pair i shown in state i; the owner calls change_state when its mode changes.
class SymbolLabelMultiToggleButton : public SymbolLabelButton
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SymbolLabelMultiToggleButtonBase)
    Q_PROPERTY(int toggle_state READ toggle_state WRITE set_toggle_state NOTIFY toggle_state_changed)
    Q_PROPERTY(QVariantList values READ values WRITE set_values NOTIFY values_changed)
    // The last state: 0 until the layout is applied, then the index of the last pair.
    Q_PROPERTY(int max_values READ max_values NOTIFY max_values_changed)

public:
    explicit SymbolLabelMultiToggleButton(QQuickItem *parent = nullptr);

    int toggle_state() const { return toggle_state_; }
    void set_toggle_state(int value);
    QVariantList values() const { return values_; }
    void set_values(const QVariantList &value);
    int max_values() const { return max_values_; }

    // Next state, after the last the first; shows it.
    Q_INVOKABLE void change_state();

signals:
    void toggle_state_changed();
    void values_changed();
    void max_values_changed();

protected:
    void on_kv_post() override;

private:
    int toggle_state_ = 0;
    QVariantList values_;
    int max_values_ = 0;
};

// Plays one click of a sound set on every press: strength 1 green "click_normal.wav", 2 yellow
// "click_accent.wav", 3 red "click_strong.wav", from "./res/snd/<sound>/".
class PlaySoundButton : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlaySoundButtonBase)
    Q_PROPERTY(int strength READ strength WRITE set_strength NOTIFY strength_changed)
    // The sound set's folder name ("default", "cowbell", "wood").
    Q_PROPERTY(QString sound READ sound WRITE set_sound NOTIFY sound_changed)
    // The palette the face colour is taken from, once, when the button is built.
    Q_PROPERTY(QVariantMap pallet READ pallet WRITE set_pallet NOTIFY pallet_changed)
    Q_PROPERTY(QColor background_color READ background_color NOTIFY built)
    // The file a press plays, relative to the working directory.
    Q_PROPERTY(QString sound_path READ sound_path NOTIFY built)

public:
    explicit PlaySoundButton(QQuickItem *parent = nullptr);
    ~PlaySoundButton() override;

    int strength() const { return strength_; }
    void set_strength(int value);
    QString sound() const { return sound_; }
    void set_sound(const QString &value);
    QVariantMap pallet() const { return pallet_; }
    void set_pallet(const QVariantMap &value);
    QColor background_color() const { return background_color_; }
    QString sound_path() const { return sound_path_; }

    // Reads the file anew and plays it once, beside any click; a file that does not load plays
    // nothing and shows nothing.
    Q_INVOKABLE void _play();

    // The player the preview buttons play through: the fallback engine's kind, but an instance of
    // its own, so a preview never touches the running engine's sounds. One for all the buttons
    // alive; made at the first press, it goes with the last button that played through it, so a
    // popup of previews takes it and its output along when it goes. A stand-in set here serves
    // every button instead; null returns to the real one.
    static void set_preview_player(std::shared_ptr<ClickSoundPlayer> player);
    static std::shared_ptr<ClickSoundPlayer> preview_player();

signals:
    void strength_changed();
    void sound_changed();
    void pallet_changed();
    void built();

protected:
    void componentComplete() override;

private:
    int strength_ = 1;
    QString sound_;
    QVariantMap pallet_;
    QColor background_color_;
    QString sound_path_;
    std::shared_ptr<ClickSoundPlayer> player_;  // the one the last press played through
};
