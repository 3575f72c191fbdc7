#include "text/replace_many.h"

#include "text/text_primitives.h"

namespace moying {

Text ReplaceMany(const Text& text, std::span<const Replacement> pairs) {
    Text result(UpToZero(text));
    for (const Replacement& pair : pairs) {
        result =
            ReplaceAll(result, Text(UpToZero(pair.search)), Text(UpToZero(pair.replacement)), true);
    }
    return result;
}

}  // namespace moying
