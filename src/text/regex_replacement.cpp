/*
 * Scans the replacement once from left to right, copying plain characters and resolving each "$"
 * sequence against the match offsets; appendGroup slices the subject only for groups that took
 * part.
 */
#include "text/regex_replacement.h"

#include "text/regex_engine.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void AppendReplacement(std::string_view replacement, std::string_view subject,
                       std::span<const std::size_t> groups, Text& out) {
    // A start and an end for the match and for each group, so 6 entries mean 2 groups.
    const std::size_t groupCount = groups.size() / 2 - 1;
    auto appendGroup = [&](std::size_t group) {
        std::size_t begin = groups[2 * group];
        std::size_t end = groups[2 * group + 1];
        if (begin != RegexMatches::kUnset && end != RegexMatches::kUnset && begin <= end &&
            end <= subject.size()) {
            out.append(subject.substr(begin, end - begin));
        }
    };

    std::size_t i = 0;
    while (i < replacement.size()) {
        // Plain text, and a "$" that ends the replacement, is copied one character at a time as
        // CharacterLength measures it.
        if (replacement[i] != '$' || i + 1 == replacement.size()) {
            std::size_t length = CharacterLength(replacement, i);
            out.append(replacement.substr(i, length));
            i += length;
            continue;
        }
        const char next = replacement[i + 1];
        std::size_t taken = 2;
        if (next == '$') {
            out += '$';
        } else if (next == '&') {
            appendGroup(0);
        } else if (next == '`') {
            out.append(subject.substr(0, groups[0]));
        } else if (next == '\'') {
            out.append(subject.substr(groups[1]));
        } else if (IsDigit(next)) {
            std::size_t index = static_cast<std::size_t>(next - '0');
            // Two digits are taken only when they name an existing group: with 5 groups, "$12" is
            // group 1 followed by a literal "2", and "$05" is group 5.
            if (i + 2 < replacement.size() && IsDigit(replacement[i + 2])) {
                std::size_t twoDigit =
                    index * 10 + static_cast<std::size_t>(replacement[i + 2] - '0');
                if (twoDigit <= groupCount) {
                    index = twoDigit;
                    taken = 3;
                }
            }
            if (index >= 1 && index <= groupCount) {
                appendGroup(index);
            } else {
                out.append(replacement.substr(i, taken));
            }
        } else {
            // Any other "$" is written alone; the character after it is handled on the next pass.
            out += '$';
            taken = 1;
        }
        i += taken;
    }
}

}  // namespace moying
