#pragma once
// The inline markup of captions and links ([b], [i], [u], [color=], [size=], [font=], [ref=]) as
// Qt rich text. Every plain segment is HTML-escaped, so text between the tags shows as typed.

#include <QString>

QString markup_to_html(const QString &markup);
