/*
 * Builds the link, note, colour and sound tables and the metronome's choice lists. Each table is a
 * function-local static, filled on the first call and then handed out by const reference, while
 * the MetronomeConst functions return new containers by value. Count choices come from the count
 * limits and division choices from ALLOWED_DIVISIONS, so a change there carries through to the
 * lists.
 */
#include "appcode/const.h"

namespace Const {

namespace {
// The product site's root; its contact and partner pages lie below it.
const QString product_site = QStringLiteral("https://zeltamar.example/");
}  // namespace

const std::vector<std::pair<QString, QString>> &URLS()
{
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("ZELTAMAR_WEBSITE"), product_site},
        {QStringLiteral("REPORT_BUG_OR_SUGGESTION"), product_site + QStringLiteral("contact/")},
        {QStringLiteral("DRAVNO1"), QStringLiteral("https://studio.zeltamar.example/")},
        {QStringLiteral("BECOME_PARTNER"), product_site + QStringLiteral("partners/")},
        {QStringLiteral("BUYMEACOFFE"), QStringLiteral("https://donate.zeltamar.example/")},
    };
    return table;
}

QString url(const QString &key)
{
    // Exact, case-sensitive scan in table order; "BECOME_PARTNER" passes three rows before it
    // matches.
    for (const auto &[name, address] : URLS())
        if (name == key)
            return address;
    return {};
}

QList<int> MetronomeConst::get_initial_song_order()
{
    return {};
}

QPair<QString, int> MetronomeConst::get_choices_initial_count_to()
{
    return {QString::number(DEFAULT_COUNT), DEFAULT_COUNT};
}

QList<QPair<QString, int>> MetronomeConst::get_choices_count_to()
{
    QList<QPair<QString, int>> out;
    // Both limits are inclusive: with < the row "12" would be lost.
    for (int count = MINIMUM_COUNT; count <= MAXIMUM_COUNT; ++count)
        out.append({QString::number(count), count});
    return out;
}

QPair<QString, int> MetronomeConst::get_choices_initial_division()
{
    // Table rows hold (division, label), but a choice is (label, division), so the pair is
    // swapped.
    for (const auto &[division, label] : ALLOWED_DIVISIONS())
        if (division == DEFAULT_DIVISION)
            return {label, division};
    // Reached only if the default has no row in the table; its number then serves as the label.
    return {QString::number(DEFAULT_DIVISION), DEFAULT_DIVISION};
}

QList<QPair<QString, int>> MetronomeConst::get_choices_division()
{
    QList<QPair<QString, int>> out;
    for (const auto &[division, label] : ALLOWED_DIVISIONS())
        out.append({label, division});
    return out;
}

const QStringList &MIDI_NOTES()
{
    static const QStringList names = [] {
        static const char *const pitch_classes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        QStringList out;
        // Index equals note number. For 61, 61 % 12 = 1 picks "C#" and 61 / 12 - 1 = 4, giving
        // "C#4".
        for (int note = 0; note < 128; ++note)
            out.append(QString::fromLatin1(pitch_classes[note % 12]) + QString::number(note / 12 - 1));
        return out;
    }();
    return names;
}

const std::vector<std::pair<QString, QColor>> &COLOR_TO_FUNCTION_MAPPING()
{
    static const std::vector<std::pair<QString, QColor>> table{
        {QStringLiteral("f_play"), QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f)},
        {QStringLiteral("f_minus"), QColor::fromRgbF(0.3f, 0.8f, 0.3f, 1.0f)},
        {QStringLiteral("f_plus"), QColor::fromRgbF(0.3f, 0.3f, 1.0f, 1.0f)},
        {QStringLiteral("f_tap_tempo"), QColor::fromRgbF(0.7f, 0.0f, 0.7f, 1.0f)},
    };
    return table;
}

const std::vector<std::pair<int, QString>> &SOUND_TABLE()
{
    // Look strengths up by key, not index: strength 1 sits at index 0.
    static const std::vector<std::pair<int, QString>> table{
        {1, QStringLiteral("./res/snd/{}/click_normal.wav")},
        {2, QStringLiteral("./res/snd/{}/click_accent.wav")},
        {3, QStringLiteral("./res/snd/{}/click_strong.wav")},
    };
    return table;
}

}  // namespace Const
