// Splitting one fuzzer input into the several values a routine takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moying::fuzz {

// Reads an input front to back: single bytes for choices, and texts cut at a separator byte
// so that the fuzzer can grow and shrink each one on its own.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return rest_.empty(); }

    // The next byte, 0 once the input is used up.
    std::uint8_t Byte() {
        if (rest_.empty()) {
            return 0;
        }
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }

    // The text up to the next separator (0x01), or all that is left.
    std::string Piece() {
        const std::size_t end = rest_.find('\x01');
        std::string piece(rest_.substr(0, end));
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return piece;
    }

    // Whatever is left.
    std::string Rest() {
        std::string rest(rest_);
        rest_ = {};
        return rest;
    }

private:
    std::string_view rest_;
};

}  // namespace moying::fuzz
