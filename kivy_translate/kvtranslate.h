#pragma once
// The translation switcher and the lookup table that layouts read.
//
// C++ translates a text when it builds it:      Trans::_("Errors")
// QML reads the current table by key:           MainApp.trans.get("Close")
// A language change replaces MainApp.trans with a new table, so every binding relabels at once.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// Message key to display text. A key that is not in the table reads as "???????", so a layout
// text whose key is missing shows up on screen; the lookup never changes the table.
class TransDict : public QObject
{
    Q_OBJECT
public:
    static inline const QString MISSING = QStringLiteral("???????");

    explicit TransDict(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString get(const QString &key) const { return table_.value(key, MISSING); }
    Q_INVOKABLE bool contains(const QString &key) const { return table_.contains(key); }
    void insert(const QString &key, const QString &text);
    const QStringList &keys() const { return keys_; }  // in insertion order
    qsizetype size() const { return keys_.size(); }

private:
    QHash<QString, QString> table_;
    QStringList keys_;
};

// Never instantiated: the current language is process-wide state.
class Trans
{
public:
    using KvTable = std::vector<std::pair<QString, QString>>;

    Trans() = delete;

    // The keys that refresh_translations() puts in every new table (only the keys are read).
    static inline KvTable kv_translations;

    // Loads the catalogue of the domain "kivyapp" for `language` ("EN", "PL", "DE") from "locale"
    // below the working directory and makes it current. Throws MoError when no catalogue can be
    // loaded; then nothing changes, the previous language stays in force. Recording the code in
    // the application's settings is the caller's job (MainApp::_init_translations), done only
    // once the switch has succeeded.
    static void switch_language(const QString &language);
    // Drops every catalogue: each text is shown as its own key, the English text.
    static void use_keys();
    // Whether a catalogue is in force (false before the first switch and after use_keys()).
    static bool has_catalogue();

    // The text of `text` in the current language; the text itself when the catalogue lacks it
    // (and before any language has been switched to). Callers pass the English literal, so the
    // catalogue tool finds it: Trans::_("Set language").
    static QString _(const QString &text);
    static QString _(const char *text) { return _(QString::fromUtf8(text)); }

    // A new table holding every key of kv_translations translated through _(); the caller owns it.
    static TransDict *refresh_translations(QObject *parent = nullptr);

    // The folders below "locale" that hold the catalogue of `language`, most specific first, as
    // gettext derives them from the code ("EN": en_US.ISO8859-1, en_US, en.ISO8859-1, en).
    static QStringList language_directories(const QString &language);

    static inline const QString CATALOGUE_DOMAIN = QStringLiteral("kivyapp");
    static inline const QString LOCALE_FOLDER = QStringLiteral("locale");

private:
    // Replaced whole on every switch, never changed in place.
    static inline std::shared_ptr<const QHash<QString, QString>> current_;
};
