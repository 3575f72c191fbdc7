// Shared by the JsonObject tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "gbk.h"
#include "text/json_object.h"

namespace moying::test {

// An object holding the value of a JSON text written in UTF-8.
inline std::unique_ptr<JsonObject> Parsed(std::string_view utf8) {
    auto json = std::make_unique<JsonObject>();
    EXPECT_TRUE(json->Parse(Gbk(utf8))) << utf8;
    return json;
}

// depth nested empty arrays: "[[[]]]" for 3.
inline std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace moying::test
