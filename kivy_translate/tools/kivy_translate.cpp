/*
 * Runs the gettext programs over a source tree, either to collect its texts into one catalogue per
 * language or to compile those catalogues. main() checks the arguments, reads the settings file
 * and then takes one of two paths. "get" builds a temporary template from all source files and
 * merges it into each language's .po file; "make" turns each .po file into the .mo file that a
 * program loads. Most faults are printed and noted in the shared failed_ flag while the run goes
 * on, and that flag decides the exit status at the end.
 */
#include "kivy_translate/tools/kivy_translate.h"

#include "kivy_translate/language_code.h"
#include "kivy_translate/tools/qml_texts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace kivy_translate {

namespace {

// An INI-style file: sections in brackets, "key = value" or "key: value", key names without
// regard to case, "#" and ";" comments, a key alone without a value, values continued on
// indented lines.
using Section = QMap<QString, std::optional<QString>>;

// Reads line by line, with the current section and last_key as the only state carried over. Any
// malformed line throws with its line number, so a caller gets the whole file or nothing.
QMap<QString, Section> read_ini(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    QMap<QString, Section> sections;
    QString section;
    bool in_section = false;
    QString last_key;
    int number = 0;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        ++number;
        const QString stripped = line.trimmed();
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;
        if (stripped.isEmpty()) {
            // A blank line ends a continued value, whereas a comment line, skipped above, does
            // not: indented lines after a comment still belong to the key before it.
            last_key.clear();
            continue;
        }
        const auto error = [&](const char *what) {
            return std::runtime_error(
                QStringLiteral("%1, line %2: %3").arg(path).arg(number).arg(QLatin1String(what)).toStdString());
        };
        // An indented line is joined to the value with a line break: "excluded_folders = ["
        // followed by an indented "]" yields "[", a line break and "]", which still parses as
        // JSON. Without a key before it, an indented line is read as an ordinary setting.
        // line.at(0) exists here because blank lines have already been skipped.
        if (line.at(0).isSpace() && in_section && !last_key.isEmpty()) {
            std::optional<QString> &value = sections[section][last_key];
            value = value.value_or(QString()) + QLatin1Char('\n') + stripped;
            continue;
        }
        if (stripped.startsWith(QLatin1Char('[')) && stripped.endsWith(QLatin1Char(']'))) {
            section = stripped.mid(1, stripped.size() - 2);
            if (sections.contains(section))
                throw error("section given twice");
            // The section is entered even while empty, so that a second heading of the same name
            // is caught although the first held no settings.
            sections.insert(section, {});
            in_section = true;
            last_key.clear();
            continue;
        }
        if (!in_section)
            throw error("setting outside any section");
        const qsizetype equals = stripped.indexOf(QLatin1Char('='));
        const qsizetype colon = stripped.indexOf(QLatin1Char(':'));
        // Whichever mark comes first splits the line, so the other may appear in the value: "a =
        // b:c" gives key "a" and value "b:c". With neither mark, split stays -1 and the whole line
        // is the key.
        qsizetype split = equals < 0 ? colon : (colon < 0 ? equals : std::min(equals, colon));
        const QString key = (split < 0 ? stripped : stripped.left(split)).trimmed().toLower();
        if (key.isEmpty())
            throw error("setting without a name");
        if (sections[section].contains(key))
            throw error("setting given twice");
        // A key alone is stored without a value, while "key =" stores an empty text; both count as
        // given when the key is looked up.
        sections[section].insert(key, split < 0 ? std::nullopt : std::optional<QString>(stripped.mid(split + 1).trimmed()));
        last_key = key;
    }
    return sections;
}

// A key without a value becomes empty text, which is not valid JSON, so it throws just as a wrong
// type does. An empty list has to be written as "[]".
QStringList json_texts(const std::optional<QString> &value, const char *key)
{
    const QString text = value.value_or(QString());
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse_error);
    if (!doc.isArray())
        throw std::runtime_error(std::string(key) + " is not a JSON array of texts");
    QStringList list;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isString())
            throw std::runtime_error(std::string(key) + " is not a JSON array of texts");
        list << item.toString();
    }
    return list;
}

// Keeps the order of first appearance; later repeats are dropped by exact, case-sensitive
// comparison.
void append_unique(QStringList &list, const QStringList &more)
{
    for (const QString &item : more) {
        if (!list.contains(item))
            list << item;
    }
}

// Adds no line break of its own: the text has to bring it, as print_colored() does.
void write_line(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);  // programs the tool starts write to the same terminal
}

}  // namespace

Tool::Tool(const QString &cwd_) : cwd(cwd_), pot_path(cwd_ + QStringLiteral("/locale/kivyapp.pot")) {}

// Maps a file's extension to the language name that collect_po() puts after "-L", so "cpp" becomes
// "-LC++". Files with other extensions are skipped there, even when the settings' filter lets them
// through.
const QMap<QString, QString> &Tool::exts()
{
    // QML has no xgettext mode: the tool reads a layout's texts itself and hands them over as PO.
    static const QMap<QString, QString> table{{QStringLiteral("cpp"), QStringLiteral("C++")},
                                              {QStringLiteral("qml"), QStringLiteral("PO")}};
    return table;
}

// Expects a path relative to cwd without a leading slash, the form that get_all_files() returns.
bool Tool::is_key_table(const QString &file)
{
    return file.startsWith(QStringLiteral("translations/"));
}

// An unknown or empty colour name prints in the terminal's normal style. The closing reset keeps
// the colour from running into later output, including that of the programs started afterwards.
void Tool::print_colored(const QString &text, const QString &color) const
{
    const QString esc = QStringLiteral("\x1b");
    QString start = esc + QStringLiteral("[0m");
    if (color == QLatin1String("error"))
        start = esc + QStringLiteral("[31m");
    else if (color == QLatin1String("warn"))
        start = esc + QStringLiteral("[33m");
    else if (color == QLatin1String("ok"))
        start = esc + QStringLiteral("[32m");
    write_line(start + text + esc + QStringLiteral("[0m\n"));
}

void Tool::print_verbose(const QString &text, const QString &color) const
{
    if (verbose)
        print_colored(text, color);
}

// Never lets a faulty settings file stop the run: the error is printed, failed_ is set and the
// work goes on with the defaults, ending in exit status 1. A setting absent from the file keeps
// its default.
void Tool::parse_config()
{
    const QString path = cwd + QStringLiteral("/.kivy_translate.cfg");
    try {
        const auto ini = read_ini(path);
        Settings read;  // filled whole, then taken: a faulty file leaves every default
        const Section main = ini.value(QStringLiteral("settings"));
        const Section files = ini.value(QStringLiteral("files"));
        if (main.contains(QStringLiteral("translator_name")))
            read.translator_name = main.value(QStringLiteral("translator_name")).value_or(QString());
        if (main.contains(QStringLiteral("translator_email")))
            read.translator_email = main.value(QStringLiteral("translator_email")).value_or(QString());
        if (main.contains(QStringLiteral("supported_languages"))) {
            QStringList codes;
            append_unique(codes, json_texts(main.value(QStringLiteral("supported_languages")), "supported_languages"));
            // A refused code is dropped by itself and the others stay in use. "../x" fails because
            // a code has to begin with at least two letters.
            for (const QString &code : codes) {
                if (is_plain_language_code(code)) {
                    read.suppoted_languages << code;
                } else {
                    // Codes become folder names under "locale"; anything else could write elsewhere.
                    print_colored(QStringLiteral("refusing language code \"%1\": not a plain language code").arg(code),
                                  QStringLiteral("error"));
                    failed_ = true;
                }
            }
        }
        if (files.contains(QStringLiteral("main_file")))
            read.main_file = files.value(QStringLiteral("main_file")).value_or(QString());
        if (files.contains(QStringLiteral("filter_extensions"))) {
            // "cpp, qml" splits into "cpp" and "qml"; empty pieces are dropped, so a trailing
            // comma does no harm. An empty ending would match every file name.
            const QString text = files.value(QStringLiteral("filter_extensions")).value_or(QString()).trimmed();
            // A JSON array of endings, or the endings as plain text separated by commas or blanks.
            read.filter_extensions = text.startsWith(QLatin1Char('['))
                                         ? json_texts(text, "filter_extensions")
                                         : text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
        }
        // These names are added to the default list, whereas the extensions above replace theirs.
        if (files.contains(QStringLiteral("excluded_folders")))
            append_unique(read.excluded_folders,
                          json_texts(files.value(QStringLiteral("excluded_folders")), "excluded_folders"));
        settings = read;
    } catch (const std::exception &e) {
        print_colored(QString::fromUtf8(e.what()), QStringLiteral("error"));
        failed_ = true;
    }
}

// Adds the matching files of one folder first and then descends into its subfolders. Paths are
// built from `relative`, so they stay relative to cwd. A folder that cannot be read is passed over
// without an error.
void Tool::walk(const QString &relative, QStringList &found) const
{
    const QDir dir(cwd + QLatin1Char('/') + relative);
    if (!dir.isReadable())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Unsorted);
    QStringList folders;
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())  // links to folders inside the tree are not followed
                folders << entry.fileName();
            continue;
        }
        for (const QString &ending : settings.filter_extensions) {
            if (entry.fileName().endsWith(ending)) {
                found << relative + QLatin1Char('/') + entry.fileName();
                // One match is enough: with both "cpp" and ".cpp" as endings, a file would
                // otherwise be listed, and extracted, twice.
                break;
            }
        }
    }
    for (const QString &folder : folders)
        walk(relative + QLatin1Char('/') + folder, found);
}

// Handles the top level itself because the exclusions apply here alone: an excluded name skips a
// file or folder directly below cwd, while walk() takes the same name deeper down. The order is
// whatever the file system returns.
QStringList Tool::get_all_files() const
{
    QStringList found;
    const QFileInfoList entries = QDir(cwd).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (settings.excluded_folders.contains(entry.fileName()))
            continue;
        if (entry.isDir()) {
            walk(entry.fileName(), found);
            continue;
        }
        // Files at the top (the main file among them) hold translatable texts too.
        for (const QString &ending : settings.filter_extensions) {
            if (entry.fileName().endsWith(ending)) {
                found << entry.fileName();
                break;
            }
        }
    }
    return found;
}

// For "pl" and ".po" this gives "locale/pl/LC_MESSAGES/kivyapp.po" below cwd. The code goes into
// the path unchanged, so it has to have passed the check in parse_config().
QString Tool::catalogue_path(const QString &code, const QString &suffix) const
{
    return cwd + QStringLiteral("/locale/") + code + QStringLiteral("/LC_MESSAGES/kivyapp") + suffix;
}

// Has to run before collect_po(): the .po files are copied into these folders, and xgettext's "-j"
// joins new messages to an output file that must already exist, hence the empty template. Folders
// that are already there count as success.
void Tool::create_folders()
{
    for (const QString &code : settings.suppoted_languages) {
        if (!QDir().mkpath(cwd + QStringLiteral("/locale/") + code + QStringLiteral("/LC_MESSAGES")))
            throw std::runtime_error(("cannot create the folder of language " + code).toStdString());
    }
    if (QFileInfo(pot_path).isFile())
        return;
    print_colored(QStringLiteral("creating POT file"));
    QDir().mkpath(cwd + QStringLiteral("/locale"));
    QFile pot(pot_path);
    // NewOnly makes the open fail if anything already stands at the path, so nothing there is
    // truncated.
    if (!pot.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw std::runtime_error(QStringLiteral("cannot create %1: %2").arg(pot_path, pot.errorString()).toStdString());
    pot.close();
    print_colored(QStringLiteral("ok"), QStringLiteral("ok"));
}

void Tool::copy_file_if_doesnt_exist(const QString &filepath)
{
    const QFileInfo info(filepath);
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // tested too.
    if (info.exists() || info.isSymLink())
        return;  // a catalogue is never overwritten
    print_colored(QStringLiteral("creating file ") + filepath);
    if (!QFile::copy(pot_path, filepath)) {
        print_colored(QStringLiteral("cannot create file ") + filepath, QStringLiteral("error"));
        failed_ = true;
        return;
    }
    print_colored(QStringLiteral("file ") + filepath + QStringLiteral(" created"), QStringLiteral("ok"));
}

// Runs one program in cwd, where the relative file names resolve, and waits for it without a time
// limit. The arguments go straight to the program with no shell between, so spaces in file names
// need no quoting. Returns true only for exit code 0; any other outcome is printed and sets
// failed_, and the caller decides whether to go on.
bool Tool::subprocess_wrapper(const QStringList &command)
{
    const QString program = command.value(0);
    QProcess process;
    process.setProgram(program);
    process.setArguments(command.mid(1));
    process.setWorkingDirectory(cwd);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        print_colored(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()), QStringLiteral("error"));
        failed_ = true;
        return false;
    }
    process.waitForFinished(-1);
    // Checked before the exit code, which means nothing for a program that crashed.
    if (process.exitStatus() != QProcess::NormalExit) {
        print_colored(QStringLiteral("%1 did not finish: %2").arg(program, process.errorString()), QStringLiteral("error"));
        failed_ = true;
        return false;
    }
    const int code = process.exitCode();
    if (code == 0)
        return true;
    print_verbose(QString::number(code));
    print_colored(QStringLiteral("%1 failed with exit code %2").arg(program).arg(code), QStringLiteral("error"));
    failed_ = true;
    return false;
}

// Works in two stages: every source file adds its messages to the one template, then the finished
// template is merged into each language's .po file. A file that fails is reported and the rest are
// still processed.
void Tool::collect_po()
{
    for (const QString &file : get_all_files()) {
        const QString name = file.section(QLatin1Char('/'), -1);
        // Only the part after the last dot counts: "page.ui.qml" gives "qml", and a name without a
        // dot gives an empty extension, which is skipped.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
        if (!exts().contains(extension)) {
            print_verbose(QStringLiteral("extension ") + extension + QStringLiteral(" not supported, skipping"),
                          QStringLiteral("warn"));
            continue;
        }
        print_verbose(file);
        QStringList command{QStringLiteral("xgettext"), QStringLiteral("-L") + exts().value(extension), QStringLiteral("-j"),
                            QStringLiteral("--from-code=UTF-8")};
        // Lives until the end of this pass, so the file is still there while xgettext reads it and
        // is deleted afterwards. Nothing is created on disk until write_layout_texts() opens it,
        // so C++ sources leave no temporary file.
        QTemporaryFile layout_texts(QDir::tempPath() + QStringLiteral("/kivy_translate_XXXXXX.po"));
        QString input = file;
        if (extension == QLatin1String("qml")) {
            if (!write_layout_texts(file, layout_texts))
                continue;
            // Read only after the file has been opened, since that is when the XXXXXX in the
            // template gets its real characters.
            input = layout_texts.fileName();
        } else {
            command << QStringLiteral("--keyword=_");
            // The table's keys are what layouts look up: each literal in it is a message, whether
            // or not a translate call repeats it.
            if (is_key_table(file))
                command << QStringLiteral("--extract-all");
        }
        // "--" before every file operand: a file name is never read as an option.
        command << QStringLiteral("--output=") + pot_path << QStringLiteral("--") << input;
        subprocess_wrapper(command);
        // xgettext leaves the placeholder CHARSET in a fresh header. Replacing it after each file
        // lets the next "-j" run, and msgmerge later, read the template as UTF-8.
        subprocess_wrapper({QStringLiteral("sed"), QStringLiteral("-i"), QStringLiteral("-e"),
                            QStringLiteral("s/charset=CHARSET/charset=UTF-8/g"), QStringLiteral("--"), pot_path});
    }
    for (const QString &code : settings.suppoted_languages) {
        const QString po = catalogue_path(code, QStringLiteral(".po"));
        // Comes before msgmerge because "--update" rewrites an existing file. Without fuzzy
        // matching a new message arrives with an empty translation instead of one borrowed from a
        // similar text.
        copy_file_if_doesnt_exist(po);
        subprocess_wrapper({QStringLiteral("msgmerge"), QStringLiteral("--update"), QStringLiteral("--no-fuzzy-matching"),
                            QStringLiteral("--backup=off"), QStringLiteral("--"), po, pot_path});
    }
}

// Turns the layout's texts into PO form in `out`. False means the error has been printed and
// failed_ set, and the caller leaves this layout out.
bool Tool::write_layout_texts(const QString &file, QTemporaryFile &out)
{
    QFile layout(cwd + QLatin1Char('/') + file);
    if (!layout.open(QIODevice::ReadOnly)) {
        print_colored(QStringLiteral("cannot read %1: %2").arg(file, layout.errorString()), QStringLiteral("error"));
        failed_ = true;
        return false;
    }
    const QByteArray po = po_of_texts(file, qml_texts(QString::fromUtf8(layout.readAll())));
    // The flush matters because `out` stays open while xgettext reads the file by name; buffered
    // bytes would be missing from what it sees. A short write counts as a failure too.
    if (!out.open() || out.write(po) != po.size() || !out.flush()) {
        print_colored(QStringLiteral("cannot write the texts of %1: %2").arg(file, out.errorString()),
                      QStringLiteral("error"));
        failed_ = true;
        return false;
    }
    return true;
}

void Tool::get_messages()
{
    // Declared before the work starts, so its destructor also runs when create_folders() throws.
    struct RemoveTemplate
    {
        const QString &path;
        ~RemoveTemplate() { QFile::remove(path); }  // the template never outlives a run
    } remove_template{pot_path};
    create_folders();
    collect_po();
}

// Needs the .po files that a "get" run leaves behind and creates none itself. A language whose
// file is missing or fails msgfmt's "-c" checks is reported, and the next one is still compiled.
void Tool::compile_po()
{
    for (const QString &code : settings.suppoted_languages) {
        print_colored(QStringLiteral("processing language: ") + code, QStringLiteral("warn"));
        if (subprocess_wrapper({QStringLiteral("msgfmt"), QStringLiteral("-c"), QStringLiteral("-o"),
                                catalogue_path(code, QStringLiteral(".mo")), QStringLiteral("--"),
                                catalogue_path(code, QStringLiteral(".po"))}))
            print_colored(QStringLiteral("processed"), QStringLiteral("ok"));
    }
}

// Returns 2 for wrong arguments, 1 when any step failed and 0 otherwise. The arguments are checked
// before the settings are read, so help and usage errors need no settings file.
int Tool::main(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Collects and compiles the translation catalogues."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("Mode of operation"), QStringLiteral("get|make"));
    const QCommandLineOption verbose_option(
        QStringLiteral("verbose"), QStringLiteral("Show scanned and skipped files and exit codes of failed programs"));
    parser.addOption(mode);
    parser.addOption(verbose_option);
    const auto usage_error = [&](const QString &message) {
        std::fputs((message + QLatin1Char('\n') + parser.helpText()).toUtf8().constData(), stderr);
        return 2;
    };
    // The parser takes the first entry for the program's name and skips it, so a name is put in
    // front; `arguments` has to come without one.
    if (!parser.parse(QStringList{QStringLiteral("kivy_translate")} + arguments))
        return usage_error(parser.errorText());
    if (parser.isSet(help)) {
        write_line(parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage_error(QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst());
    // All values are fetched so that a repeated option is noticed: "--mode=get --mode=make" yields
    // two and is refused, where a single lookup would quietly take the last.
    const QStringList modes = parser.values(mode);
    if (modes.size() != 1 || (modes.constFirst() != QLatin1String("get") && modes.constFirst() != QLatin1String("make")))
        return usage_error(QStringLiteral("--mode must be given once, as \"get\" or \"make\""));

    verbose = parser.isSet(verbose_option);
    parse_config();
    try {
        if (modes.constFirst() == QLatin1String("get"))
            get_messages();
        else
            compile_po();
    } catch (const std::exception &e) {
        print_colored(QString::fromUtf8(e.what()), QStringLiteral("error"));
        return 1;
    }
    // Faults that were printed without stopping the run, such as a refused language code or a
    // failed msgfmt, show up here.
    return failed_ ? 1 : 0;
}

}  // namespace kivy_translate
