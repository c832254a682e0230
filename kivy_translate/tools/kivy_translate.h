#pragma once
// The developers' catalogue tool: collects the translatable texts of the sources into the
// catalogues ("get") and compiles the catalogues ("make"). A program of its own; the
// application never starts it.

#include <QMap>
#include <QString>
#include <QStringList>

class QTemporaryFile;

namespace kivy_translate {

struct Settings
{
    QString translator_name = QStringLiteral("Not provided");
    QString translator_email = QStringLiteral("Not provided");
    QStringList suppoted_languages;  // each code once, in the order first configured
    QString main_file = QStringLiteral("main.cpp");
    QStringList filter_extensions{QStringLiteral(".cpp"), QStringLiteral(".qml")};
    QStringList excluded_folders{QStringLiteral(".git"), QStringLiteral(".buildozer"), QStringLiteral("__pycache__"),
                                 QStringLiteral("bin")};
};

class Tool
{
public:
    // `cwd` is the project's root; every path the tool builds lies below it.
    explicit Tool(const QString &cwd);

    // Runs one mode from the command line (arguments without the program name) and returns the
    // exit status: non-zero when the command line is wrong, the configuration cannot be used, a
    // language code is refused, or any program failed or could not be started.
    int main(const QStringList &arguments);

    void print_colored(const QString &text, const QString &color = QString()) const;
    void print_verbose(const QString &text, const QString &color = QString()) const;
    void parse_config();
    QStringList get_all_files() const;
    void create_folders();
    void copy_file_if_doesnt_exist(const QString &filepath);
    // Runs one program from an argument list, never through a shell, and waits for it.
    bool subprocess_wrapper(const QStringList &command);
    void get_messages();
    void collect_po();
    void compile_po();

    // Source extension -> the extraction program's name for the language it is handed.
    static const QMap<QString, QString> &exts();
    // Whether a file (relative to cwd) belongs to the message-key table in translations/.
    static bool is_key_table(const QString &file);

    const QString cwd;
    const QString pot_path;
    bool verbose = false;
    Settings settings;

private:
    QString catalogue_path(const QString &code, const QString &suffix) const;
    void walk(const QString &relative, QStringList &found) const;
    // Writes the layout's texts as PO into `out`; false (and the run fails) when it cannot.
    bool write_layout_texts(const QString &file, QTemporaryFile &out);
    bool failed_ = false;
};

}  // namespace kivy_translate
