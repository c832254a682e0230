#include "appcode/utils/network/backups_list.h"

#include "appcode/outside_text.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backups_list {

namespace {

using json = nlohmann::json;

// nlohmann's event interface: takes the members as the parser meets them and keeps only the rows
// shown, so memory follows the rows, not the text. Returning false ends the reading as a refusal.
class ListReader
{
public:
    explicit ListReader(qsizetype most) : most_(std::size_t(std::max<qsizetype>(most, 0))) {}

    bool start_object(std::size_t)
    {
        if (in_object_ || done_)
            return false;  // an object inside the list
        in_object_ = true;
        return true;
    }
    bool end_object()
    {
        in_object_ = false;
        done_ = true;
        return true;
    }
    bool key(json::string_t &label)
    {
        if (!outside_text::fits_utf8(label))
            return false;
        label_ = std::move(label);
        return true;
    }
    bool string(json::string_t &id)
    {
        if (!in_object_ || !outside_text::fits_utf8(id))
            return false;
        if (const auto found = shown_.find(label_); found != shown_.end()) {
            rows_[found->second].second = std::move(id);
        } else if (rows_.size() < most_) {
            shown_.emplace(label_, rows_.size());
            rows_.emplace_back(std::move(label_), std::move(id));
        } else {
            cut_ = true;  // a label not among the rows: there are more backups than are shown
        }
        return true;
    }
    // Anything but text inside the object, or anything but the object itself, is no backups list.
    bool start_array(std::size_t) { return false; }
    bool end_array() { return false; }
    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_integer(json::number_integer_t) { return false; }
    bool number_unsigned(json::number_unsigned_t) { return false; }
    bool number_float(json::number_float_t, const json::string_t &) { return false; }
    bool binary(json::binary_t &) { return false; }
    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

    Rows take() &&
    {
        Rows out;
        out.cut = cut_;
        out.rows.reserve(qsizetype(rows_.size()));
        for (auto &[label, id] : rows_)
            out.rows.append(QVariant(QVariantList{QString::fromStdString(label), QString::fromStdString(id)}));
        return out;
    }

private:
    std::size_t most_;
    bool in_object_ = false;
    bool done_ = false;
    bool cut_ = false;
    std::string label_;
    std::vector<std::pair<std::string, std::string>> rows_;
    std::unordered_map<std::string, std::size_t> shown_;  // label to its row
};

}  // namespace

std::optional<Rows> read(std::string_view text, qsizetype most)
{
    ListReader reader(most);
    if (!json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, /*strict*/ true))
        return std::nullopt;
    return std::move(reader).take();
}

}  // namespace backups_list
