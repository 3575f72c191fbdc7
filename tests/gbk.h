// Test helpers: write GBK texts as readable UTF-8 literals.
#pragma once

#include <string_view>

#include "text/code_page.h"

namespace moying::test {

// The GBK bytes of a UTF-8 literal.
inline Text Gbk(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

// The UTF-8 form of a GBK text, for readable failure messages.
inline std::string Utf8(const Text& gbk) {
    return GbkToUtf8(gbk);
}

}  // namespace moying::test
