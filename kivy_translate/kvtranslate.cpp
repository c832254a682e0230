/*
 * Finds the catalogues of a language, merges them into one table and answers each text lookup from
 * it. switch_language() turns the code into folder names through language_directories(), loads
 * every catalogue found there and only then publishes the merged table as the shared current_. _()
 * reads current_ and falls back on the text itself, so it works before the first switch as well.
 * refresh_translations() takes a snapshot through _(), so a table made before a switch keeps its
 * old texts and a new one has to be made afterwards.
 */
#include "kivy_translate/kvtranslate.h"

#include "kivy_translate/language_code.h"
#include "kivy_translate/mo_catalogue.h"

#include <QDir>
#include <QFileInfo>

void TransDict::insert(const QString &key, const QString &text)
{
    // A key given again keeps its first place in keys_ and only its text is replaced, so size()
    // counts distinct keys.
    if (!table_.contains(key))
        keys_.append(key);
    table_.insert(key, text);
}

namespace {

// The few entries of the locale alias table that matter for codes given without a region.
QString normalise(const QString &code)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("en"), QStringLiteral("en_US.ISO8859-1")},
        {QStringLiteral("pl"), QStringLiteral("pl_PL.ISO8859-2")},
        {QStringLiteral("de"), QStringLiteral("de_DE.ISO8859-1")},
    };
    const QString lower = code.toLower();
    if (aliases.contains(lower))
        return aliases.value(lower);
    const qsizetype underscore = lower.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return lower;
    // Region in capitals, as the alias table writes it ("pt_br" -> "pt_BR").
    qsizetype region_end = underscore + 1;
    // The run stops at the first character that is neither letter nor digit, so a character set or
    // modifier after the region stays in lower case: "pt_br.utf-8" becomes "pt_BR.utf-8".
    while (region_end < lower.size() && lower.at(region_end).isLetterOrNumber())
        ++region_end;
    QString normal = lower;
    for (qsizetype i = underscore + 1; i < region_end; ++i)
        normal[i] = normal.at(i).toUpper();
    return normal;
}

}  // namespace

QStringList Trans::language_directories(const QString &language)
{
    QString rest = normalise(language);
    QString modifier, codeset, territory;
    // The parts are cut from the back, modifier, character set, then region, and each keeps its
    // mark, so joining them again needs no separators.
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = rest.mid(at);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0) {
        codeset = rest.mid(dot);
        rest.truncate(dot);
    }
    if (const qsizetype underscore = rest.indexOf(QLatin1Char('_')); underscore >= 0) {
        territory = rest.mid(underscore);
        rest.truncate(underscore);
    }
    // Every combination of the optional parts that are present, most specific first.
    const int present = (codeset.isEmpty() ? 0 : 1) | (territory.isEmpty() ? 0 : 2) | (modifier.isEmpty() ? 0 : 4);
    QStringList forms;
    // Bit 1 stands for the character set, 2 for the region and 4 for the modifier; masks naming an
    // absent part are skipped. "sr@latin" has only bit 4, so masks 4 and 0 pass and give
    // "sr@latin", then "sr".
    for (int mask = 7; mask >= 0; --mask) {
        if (mask & ~present)
            continue;
        forms << rest + ((mask & 2) ? territory : QString()) + ((mask & 1) ? codeset : QString())
                     + ((mask & 4) ? modifier : QString());
    }
    return forms;
}

void Trans::switch_language(const QString &language)
{
    if (!is_plain_language_code(language))
        throw MoError("not a language code: " + language.toStdString());
    const QDir locale(LOCALE_FOLDER);
    std::vector<MoCatalogue> found;
    for (const QString &folder : language_directories(language)) {
        const QString path = locale.filePath(folder + QStringLiteral("/LC_MESSAGES/") + CATALOGUE_DOMAIN
                                             + QStringLiteral(".mo"));
        if (QFileInfo::exists(path))
            found.push_back(MoCatalogue::load(path));  // a damaged catalogue fails the whole switch
    }
    if (found.empty())
        throw MoError("no translation file found for domain " + CATALOGUE_DOMAIN.toStdString() + " and language "
                      + language.toStdString());
    // The most specific catalogue answers first; the others only fill in what it lacks.
    auto merged = std::make_shared<QHash<QString, QString>>(found.front().messages());
    for (std::size_t i = 1; i < found.size(); ++i) {
        const auto &more = found[i].messages();
        for (auto it = more.cbegin(); it != more.cend(); ++it) {
            if (!merged->contains(it.key()))
                merged->insert(it.key(), it.value());
        }
    }
    // Reached only when every catalogue has loaded; a throw above leaves the old table in force.
    current_ = std::move(merged);
}

void Trans::use_keys()
{
    current_.reset();
}

bool Trans::has_catalogue()
{
    return current_ != nullptr;
}

QString Trans::_(const QString &text)
{
    const auto catalogue = current_;  // the previous catalogue stays valid for whoever holds it
    if (!catalogue)
        return text;
    const auto it = catalogue->constFind(text);
    // An empty translation counts as missing, so an untranslated message shows its key and not a
    // blank.
    return (it == catalogue->cend() || it->isEmpty()) ? text : *it;
}

TransDict *Trans::refresh_translations(QObject *parent)
{
    auto *table = new TransDict(parent);
    for (const auto &entry : kv_translations)
        table->insert(entry.first, _(entry.first));
    return table;
}
