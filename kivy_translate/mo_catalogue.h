#pragma once
// A reader for compiled GNU gettext catalogues (.mo files). The format is small enough to read
// ourselves, which keeps the program independent of the system's installed locales.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <stdexcept>

// Raised for a file that cannot be used as a catalogue; the message says what is wrong with it.
class MoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MoCatalogue
{
public:
    // Reads and checks a whole catalogue; throws MoError when the file is missing, truncated,
    // corrupt or in a character set we cannot decode.
    static MoCatalogue load(const QString &path);
    static MoCatalogue parse(const QByteArray &data);

    // The translation of a message, or nothing when the catalogue lacks it.
    bool contains(const QString &message) const { return messages_.contains(message); }
    QString value(const QString &message) const { return messages_.value(message); }
    const QHash<QString, QString> &messages() const { return messages_; }
    // The header's declared character set, lower-cased ("utf-8" when none is declared).
    const QString &charset() const { return charset_; }

private:
    QHash<QString, QString> messages_;
    QString charset_ = QStringLiteral("utf-8");
};
