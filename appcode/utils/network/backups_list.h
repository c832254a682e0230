#pragma once
// The answer to the backups list request, read as it streams: one JSON object whose members map a
// backup's label to its id. The text may be as large as any answer (tens of MB, millions of
// members), so it is read away from the GUI thread, into the rows the list shows and no more.

#include <QVariantList>

#include <optional>
#include <string_view>

namespace backups_list {

// The rows shown at most. A backup is made by hand, one press of "upload" at a time, so even years
// of daily backups stay below this; a finger can still scroll through so many rows, and making
// them costs the window a few milliseconds even on the stage unit. The message that says the list
// was cut names this number.
inline constexpr qsizetype max_rows = 1000;

struct Rows
{
    QVariantList rows;  // each a two-entry list [label, id], in the service's order
    bool cut = false;   // the answer named more backups than the rows hold
};

// The first `most` labels in the answer's order, each with its id. A label given twice keeps its
// first place and its last id, as the whole object read at once would. None when the text is not
// such an object (anything after it included), or when any label or id, shown or not, breaks the
// rule for names from outside.
std::optional<Rows> read(std::string_view text, qsizetype most = max_rows);

}  // namespace backups_list
