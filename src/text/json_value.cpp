#include "text/json_value.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace moying {
namespace {

// Builds the value from the parser's events. The library's own builder inserts each
// member with a search through all earlier ones, which makes a reply with many members
// take quadratic time; this one indexes the members of large objects instead. It also
// stops the parse as soon as the nesting passes the limit.
class ValueBuilder {
public:
    bool null() { return Add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(Json(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return Add(Json(value)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return Add(Json(value)) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return Add(Json(value)) != nullptr;
    }
    bool string(Json::string_t& value) { return Add(Json(std::move(value))) != nullptr; }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(Json::string_t& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    Json& root() { return root_; }
    size_t nesting() const { return deepest_; }

private:
    // Objects with fewer members are searched member by member.
    static constexpr size_t kIndexFrom = 32;

    struct Frame {
        Json* container;
        std::unordered_map<std::string, size_t> memberIndex;
    };

    bool Open(Json container) {
        if (open_.size() >= kMaxJsonNesting) {
            return false;
        }
        Json* placed = Add(std::move(container));
        if (placed == nullptr) {
            return false;
        }
        open_.push_back(Frame{placed, {}});
        deepest_ = std::max(deepest_, open_.size());
        return true;
    }

    bool Close() {
        if (open_.empty()) {
            return false;
        }
        open_.pop_back();
        return true;
    }

    // Puts value where the parse stands. Containers still open are never moved: only the
    // innermost one grows.
    Json* Add(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& frame = open_.back();
        if (frame.container->is_array()) {
            auto& elements = frame.container->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        // A repeated name keeps its first place and takes the later value, as a script
        // object literal does.
        Json::object_t::Container& members = frame.container->get_ref<Json::object_t&>();
        if (std::optional<size_t> found = FindMember(frame, members)) {
            members[*found].second = std::move(value);
            return &members[*found].second;
        }
        members.emplace_back(key_, std::move(value));
        if (members.size() == kIndexFrom) {
            for (size_t i = 0; i < members.size(); ++i) {
                frame.memberIndex.emplace(members[i].first, i);
            }
        } else if (members.size() > kIndexFrom) {
            frame.memberIndex.emplace(key_, members.size() - 1);
        }
        return &members.back().second;
    }

    std::optional<size_t> FindMember(const Frame& frame,
                                     const Json::object_t::Container& members) const {
        if (members.size() >= kIndexFrom) {
            auto found = frame.memberIndex.find(key_);
            return found == frame.memberIndex.end() ? std::nullopt
                                                    : std::optional<size_t>(found->second);
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == key_) {
                return i;
            }
        }
        return std::nullopt;
    }

    Json root_;
    std::vector<Frame> open_;
    std::string key_;
    size_t deepest_ = 0;
};

}  // namespace

std::optional<ParsedJson> ParseJsonText(std::string_view utf8) {
    // The parser would take a zero byte for the end of the text and ignore what follows.
    if (utf8.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    ValueBuilder builder;
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &builder, Json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)) {
        return std::nullopt;
    }
    return ParsedJson{std::move(builder.root()), builder.nesting()};
}

}  // namespace moying
