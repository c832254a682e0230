#pragma once
// JSON text to an ordered_json that keeps every object's members in the text's order, read in time
// linear in the text. ordered_json's own parser finds each new member by a search through the
// members before it, so an object of n members costs n² (a list of 100,000 backups takes most of a
// minute); this reader appends members and finds repeated names through a hash instead.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace ordered_json_reader {

// Deepest nesting of arrays and objects accepted. Nothing the program writes comes near it; far
// deeper text would exhaust the stack of any recursive reader or writer.
inline constexpr int max_depth = 64;

// The decoded value; nullopt when the text is no JSON (anything after the value included) or nests
// deeper than max_depth. A member name given twice keeps its first place and its last value, as
// ordered_json's own parser does. Never recurses over the text's nesting.
std::optional<nlohmann::ordered_json> read(std::string_view text);

}  // namespace ordered_json_reader
