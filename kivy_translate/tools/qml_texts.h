#pragma once
// The translatable texts of a QML layout. xgettext has no QML mode, and its JavaScript mode would
// take every `.get("...")` of any object, so the catalogue tool reads the layouts itself and
// hands xgettext what it found as a small catalogue.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kivy_translate {

struct QmlText
{
    QString text;
    int line = 0;  // of the literal's first character, counted from 1
};

// The texts that a layout shows through the translation table or the translate call, in source
// order: `trans.get("key")` (on whatever object holds `trans`) and `_("text")`, each taking a
// string literal or literals joined by "+". Comments, string contents, regular expressions and
// template text are skipped; the code inside a template's `${...}` is read.
QList<QmlText> qml_texts(const QString &source);

// A PO file with one empty entry per distinct text, referring to `path` and the texts' lines.
QByteArray po_of_texts(const QString &path, const QList<QmlText> &texts);

}  // namespace kivy_translate
