/*
 * Builds the faces of icon buttons and plays click previews. reset_label() composes icon, label
 * and sizes into markup and derives the HTML from it; the setters for those parts only store and
 * signal. The toggle buttons keep a list of icon and colour pairs and pass the one for their state
 * to show_pair(). Building waits for componentComplete(), when the layout's properties are set.
 * The sound button fixes its colour and file at that point too, and its previews share one player
 * that lives as long as some button holds it.
 */
#include "appcode/widgets/buttons.h"

#include "appcode/const.h"
#include "appcode/preferences/preferences.h"
#include "appcode/utils/clickers/sound_player.h"
#include "appcode/utils/markup.h"
#include "appcode/utils/misc.h"
#include "appcode/widgets/icon_font.h"

#include <algorithm>

QString icon_markup(const QString &icon)
{
    return QStringLiteral("[font=") + QString::fromLatin1(IconFont::path) + QLatin1Char(']') + icon
           + QStringLiteral("[/font]");
}

bool show_labels_on_icons()
{
    return Preferences::running().show_labels_on_icons();
}

// The line break has a size of its own, so interline_size sets the gap between icon and label
// independently of label_size. With show_labels false the label and both sizes are unused.
QString symbol_label_text(const QString &icon, const QString &label, int interline_size, int label_size, bool show_labels)
{
    if (!show_labels)
        return icon_markup(icon);
    return icon_markup(icon) + QStringLiteral("[size=") + QString::number(interline_size)
           + QStringLiteral("]\n[/size][size=") + QString::number(label_size) + QStringLiteral("][color=#CCCCCC]") + label
           + QStringLiteral("[/color][/size]");
}

namespace {

// A colour as layouts write it: a colour, a name or "#RRGGBB", or four components from 0 to 1.
bool to_colour(const QVariant &value, QColor &colour)
{
    if (value.metaType() == QMetaType::fromType<QColor>()) {
        colour = value.value<QColor>();
        return colour.isValid();
    }
    // A text that names no colour leaves an invalid colour in the output, so callers may use it
    // only when the result is true.
    if (value.typeId() == QMetaType::QString) {
        colour = QColor(value.toString());
        return colour.isValid();
    }
    const QVariantList parts = value.toList();
    // A value that is not a list arrives here as an empty one and is refused.
    if (parts.size() != 4 && parts.size() != 3)
        return false;
    // Alpha starts at 1, so three components give an opaque colour: 2, 0.5, -1 becomes 1, 0.5, 0
    // with alpha 1.
    float rgba[4] = {0, 0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i)
        rgba[i] = std::clamp(parts.at(i).toFloat(), 0.0f, 1.0f);
    colour = QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

}  // namespace

// ---- SymbolLabelButton ---------------------------------------------------------------------------

SymbolLabelButton::SymbolLabelButton(QQuickItem *parent) : QQuickItem(parent)
{
    IconFont::family();  // the markup names the icon font by its family: it must be registered
}

void SymbolLabelButton::set_icon(const QString &value)
{
    if (value == icon_)
        return;
    icon_ = value;
    emit icon_changed();
}

void SymbolLabelButton::set_label(const QString &value)
{
    if (value == label_)
        return;
    label_ = value;
    emit label_changed();
}

void SymbolLabelButton::set_interline_size(int value)
{
    if (value == interline_size_)
        return;
    interline_size_ = value;
    emit interline_size_changed();
}

void SymbolLabelButton::set_label_size(int value)
{
    if (value == label_size_)
        return;
    label_size_ = value;
    emit label_size_changed();
}

void SymbolLabelButton::set_color(const QColor &value)
{
    if (value == color_)
        return;
    color_ = value;
    emit color_changed();
}

void SymbolLabelButton::reset_label()
{
    // The label preference is read again at each call, so calling this after it changed updates
    // the face.
    const QString text = symbol_label_text(icon_, label_, interline_size_, label_size_, show_labels_on_icons());
    // A change of colour alone ends here, since the markup does not hold it; set_color() has
    // announced it.
    if (text == text_)
        return;
    text_ = text;
    rich_text_ = markup_to_html(text_);
    emit text_changed();
}

void SymbolLabelButton::componentComplete()
{
    // The base call comes first: it marks the item complete, which the toggle's set_enabled()
    // tests.
    QQuickItem::componentComplete();
    on_kv_post();
}

void SymbolLabelButton::on_kv_post()
{
    reset_label();
}

void SymbolLabelButton::show_pair(const QVariant &pair)
{
    const QVariantList parts = pair.toList();
    QColor colour;
    // Anything but two parts with a readable colour leaves the face untouched. That covers the
    // empty value a list returns for an index out of range.
    if (parts.size() != 2 || !to_colour(parts.at(1), colour))
        return;
    set_icon(parts.at(0).toString());
    set_color(colour);
    reset_label();
}

// ---- SymbolLabelToggleButton ---------------------------------------------------------------------

SymbolLabelToggleButton::SymbolLabelToggleButton(QQuickItem *parent) : SymbolLabelButton(parent) {}

void SymbolLabelToggleButton::set_enabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    emit enabled_changed();
    // While the layout is still being built the pairs may not have arrived; on_kv_post() then
    // shows the one for the final state.
    if (isComponentComplete())
        show_pair(values_.value(enabled_ ? 1 : 0));
}

void SymbolLabelToggleButton::set_values(const QVariantList &value)
{
    if (value == values_)
        return;
    values_ = value;
    emit values_changed();
}

void SymbolLabelToggleButton::on_kv_post()
{
    show_pair(values_.value(enabled_ ? 1 : 0));
    if (text().isEmpty())
        reset_label();  // no usable pair: still show the icon the layout gave
}

// ---- SymbolLabelMultiToggleButton ----------------------------------------------------------------

SymbolLabelMultiToggleButton::SymbolLabelMultiToggleButton(QQuickItem *parent) : SymbolLabelButton(parent) {}

// Only stores and signals; change_state() is what also shows the new pair.
void SymbolLabelMultiToggleButton::set_toggle_state(int value)
{
    if (value == toggle_state_)
        return;
    toggle_state_ = value;
    emit toggle_state_changed();
}

void SymbolLabelMultiToggleButton::set_values(const QVariantList &value)
{
    if (value == values_)
        return;
    values_ = value;
    emit values_changed();
}

void SymbolLabelMultiToggleButton::on_kv_post()
{
    show_pair(values_.value(toggle_state_));
    if (text().isEmpty())
        reset_label();
    // max_values_ is the highest index, not the count: three pairs give 2. A list with fewer than
    // two pairs leaves it alone.
    if (values_.size() > 1 && max_values_ != values_.size() - 1) {
        max_values_ = int(values_.size()) - 1;
        emit max_values_changed();
    }
}

void SymbolLabelMultiToggleButton::change_state()
{
    // With max_values_ at 2 the state goes 0, 1, 2 and back to 0.
    set_toggle_state(toggle_state_ == max_values_ ? 0 : toggle_state_ + 1);
    show_pair(values_.value(toggle_state_));
}

// ---- PlaySoundButton -----------------------------------------------------------------------------

namespace {
// A stand-in every preview plays through (tests), or null.
std::shared_ptr<ClickSoundPlayer> &stand_in_slot()
{
    static std::shared_ptr<ClickSoundPlayer> player;
    return player;
}
// The real player, known here but held by the buttons that played through it: it and its output
// go with the last of them, that is with the popup that holds them.
std::weak_ptr<ClickSoundPlayer> &shared_slot()
{
    static std::weak_ptr<ClickSoundPlayer> player;
    return player;
}
}  // namespace

PlaySoundButton::PlaySoundButton(QQuickItem *parent) : QQuickItem(parent) {}

PlaySoundButton::~PlaySoundButton() = default;

void PlaySoundButton::set_preview_player(std::shared_ptr<ClickSoundPlayer> player)
{
    stand_in_slot() = std::move(player);
}

std::shared_ptr<ClickSoundPlayer> PlaySoundButton::preview_player()
{
    if (stand_in_slot())
        return stand_in_slot();
    // lock() gives null once no button holds the player any more, and a new one is made. The slot
    // is weak, so the returned pointer is what keeps the player alive.
    std::shared_ptr<ClickSoundPlayer> player = shared_slot().lock();
    if (!player) {
        player = make_qt_click_sound_player();
        shared_slot() = player;
    }
    return player;
}

void PlaySoundButton::set_strength(int value)
{
    if (value == strength_)
        return;
    strength_ = value;
    emit strength_changed();
}

void PlaySoundButton::set_sound(const QString &value)
{
    if (value == sound_)
        return;
    sound_ = value;
    emit sound_changed();
}

void PlaySoundButton::set_pallet(const QVariantMap &value)
{
    if (value == pallet_)
        return;
    pallet_ = value;
    emit pallet_changed();
}

void PlaySoundButton::componentComplete()
{
    QQuickItem::componentComplete();
    // Colour and file are fixed here, as the button is built; a later palette leaves the face as it is.
    static const char *const colour_names[] = {"green", "yellow", "red"};
    // Strength counts from 1, so 2 picks index 1, yellow. The test keeps the index inside the
    // array; other strengths leave the background colour as it was.
    if (strength_ >= 1 && strength_ <= 3)
        background_color_ = pallet_.value(QString::fromLatin1(colour_names[strength_ - 1])).value<QColor>();
    // The copy is needed because replace() edits its string in place. A pattern x_{}.wav with the
    // sound wood would give x_wood.wav. When no row has this strength the path is not set here,
    // and _play() does nothing while it is empty.
    for (const auto &[strength, pattern] : Const::SOUND_TABLE())
        if (strength == strength_)
            sound_path_ = QString(pattern).replace(QStringLiteral("{}"), sound_);
    // Colour and path are assigned above without a signal of their own; this one tells that they
    // are ready.
    emit built();
}

void PlaySoundButton::_play()
{
    if (sound_path_.isEmpty())
        return;
    // Held in a member before playing: with only a local pointer the player could be destroyed as
    // this method returns, ending the sound.
    player_ = preview_player();
    player_->play_file(sound_path_);
}
