#pragma once
// The inline markup of labels and buttons, turned into Qt rich text (Text.RichText).
//
// Tags: [b] [i] [u], [color=#RRGGBB], [size=N] (N pixels, Qt Quick's device-independent ones;
// "dp" and "px" may follow the number), [font=res/vevadod.otf] (the icon font), [ref=name].
// Each is closed by its own [/tag]. A reference becomes a link whose address is the name, so a
// Text reports it through linkActivated(name); the link is not underlined (the markup says [u]
// where it wants that), and a label sets linkColor to its own colour to keep the link's look.
// In plain text &bl; &br; &amp; stand for [ ] &. Everything that is not a known, balanced tag
// is shown as it is written, HTML-escaped: markup can never smuggle HTML into a label.
// Whitespace and line breaks are kept as written.

#include <QString>

QString markup_to_html(const QString &markup);

// Outside text (song and playlist names, port names, server messages) made safe to place inside
// markup: its brackets and ampersands show as themselves and open no tag.
QString escape_markup(const QString &outside_text);
