#include "appcode/json/ordered_json_reader.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ordered_json_reader {

namespace {

using json = nlohmann::ordered_json;
using object_t = json::object_t;
using members_t = object_t::Container;  // the plain vector under ordered_map: appending searches nothing

// Below this many members a name is looked for by a scan; past it, through a hash of the names.
constexpr std::size_t scan_limit = 16;

// Positions of an object's members, hashed by their names. Positions, not names: the members'
// strings move when the vector grows.
class MemberIndex
{
public:
    explicit MemberIndex(const members_t &members) : positions_(members.size() * 2, Hash{&members}, Equal{&members})
    {
        for (std::size_t i = 0; i < members.size(); ++i)
            positions_.insert(i);
    }
    // The position of an earlier member of the same name as the last one, or the last one's own.
    std::size_t insert_last(std::size_t last) { return *positions_.insert(last).first; }

private:
    struct Hash
    {
        const members_t *members;
        std::size_t operator()(std::size_t i) const { return std::hash<std::string_view>{}((*members)[i].first); }
    };
    struct Equal
    {
        const members_t *members;
        bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
    };
    std::unordered_set<std::size_t, Hash, Equal> positions_;
};

// nlohmann's event interface: builds the value as the parser walks the text.
class Builder
{
public:
    explicit Builder(json &root) : root_(root) {}

    bool null() { return place(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return place(json(value)) != nullptr; }
    bool number_integer(json::number_integer_t value) { return place(json(value)) != nullptr; }
    bool number_unsigned(json::number_unsigned_t value) { return place(json(value)) != nullptr; }
    bool number_float(json::number_float_t value, const json::string_t &) { return place(json(value)) != nullptr; }
    bool string(json::string_t &value) { return place(json(std::move(value))) != nullptr; }
    bool binary(json::binary_t &value) { return place(json::binary(std::move(value))) != nullptr; }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t &name)
    {
        Open &top = open_.back();
        members_t &members = top.value->get_ref<object_t &>();
        if (!top.index && members.size() < scan_limit) {
            for (auto &member : members) {
                if (member.first == name) {
                    slot_ = &member.second;
                    return true;
                }
            }
            members.emplace_back(std::move(name), json());
            slot_ = &members.back().second;
            return true;
        }
        if (!top.index)
            top.index = std::make_unique<MemberIndex>(members);  // the members so far, all distinct
        members.emplace_back(std::move(name), json());
        const std::size_t last = members.size() - 1;
        const std::size_t found = top.index->insert_last(last);
        if (found != last)
            members.pop_back();
        slot_ = &members[found].second;
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

private:
    struct Open
    {
        json *value;
        std::unique_ptr<MemberIndex> index;
    };

    // The new value goes where the text puts it; its place stays put while it is open, since
    // nothing is added to its container until it closes.
    json *place(json &&value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json &top = *open_.back().value;
        if (top.is_array()) {
            auto &items = top.get_ref<json::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool open(json &&empty)
    {
        if (open_.size() >= std::size_t(max_depth))
            return false;
        json *placed = place(std::move(empty));
        open_.push_back(Open{placed, nullptr});
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    json &root_;
    json *slot_ = nullptr;
    std::vector<Open> open_;
};

}  // namespace

std::optional<json> read(std::string_view text)
{
    json root;
    Builder builder(root);
    if (!json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, /*strict*/ true))
        return std::nullopt;
    return root;
}

}  // namespace ordered_json_reader
