#include "text/replace_many.h"

#include "text/text_primitives.h"

namespace moying {

Text ReplaceMany(const Text& text, std::span<const Replacement> pairs) {
    Text result(UpToZero(text));
    Text replaced;
    for (const Replacement& pair : pairs) {
        if (ReplaceEvery(result, UpToZero(pair.search), UpToZero(pair.replacement), true,
                         replaced)) {
            result.swap(replaced);
        }
    }
    return result;
}

}  // namespace moying
