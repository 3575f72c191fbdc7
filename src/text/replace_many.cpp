#include "text/replace_many.h"

#include "text/text_primitives.h"

namespace moying {

Text ReplaceMany(const Text& text, std::span<const Replacement> pairs) {
    Text result = text;
    for (const Replacement& pair : pairs) {
        result = ReplaceAll(result, pair.search, pair.replacement, true);
    }
    return result;
}

}  // namespace moying
