#pragma once
// The layouts' inline markup ("[b]", "[color=#FF6666]", "[size=20]", "[font=res/vevadod.otf]", ...)
// as Qt rich text, for labels that show it with Text.RichText.

#include <QString>

// Every plain segment is escaped, so outside text inside markup stays text; tags may overlap as
// in the markup language. An unknown tag shows literally; "&bl;", "&br;" and "&amp;" give "[",
// "]" and "&". Line breaks become <br>, and runs of spaces keep their width.
QString markup_to_rich_text(const QString &markup);
