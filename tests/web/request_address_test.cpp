#include "web/request_address.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace moying {
namespace {

// Plain addresses skip libcurl's parser; each must come out as the parser gives it back, and
// anything near plain must still go through it.
TEST(RequestAddress, APlainAddressComesOutAsTheParserGivesIt) {
    const std::vector<std::string> addresses = {
        "http://127.0.0.1:8080/book/12.html",
        "https://www.example.com/book/1234/5678.html",
        "http://localhost/",
        "http://a-b.example.org:65535/x?y=1&z=2,3;4:5",
        "http://example.com:80/x",
        "https://example.com:443/x",
        "http://10.0.0.255/~user/!$'()*+x",
        // Near plain: each must be the parser's answer, rewritten or refused.
        "HTTP://Example.com/x",
        "http://EXAMPLE.com/x",
        "http://0x7f.0.0.1/x",
        "http://127.1/x",
        "http://127.000.0.1/x",
        "http://1.2.3.256/x",
        "http://example.com:080/x",
        "http://example.com:0/x",
        "http://example.com:65536/x",
        "http://example.com:/x",
        "http://example.com/a/./b",
        "http://example.com/a/../b",
        "http://example.com/a/..",
        "http://example.com/.hidden",
        "http://example.com/a%2e%2E/b",
        "http://example.com/x#part",
        "http://example.com/x?",
        "http://user:secret@example.com/x",
        "http://example.com?x=1",
        "http://example.com",
        "http://example..com/x",
        "http://.example.com/x",
        "http://example.com./x",
        "http://-a.example.com/x",
        "http://example.com/a\\b",
        "http://example.com/\xCE\xC4 x",
        "ftp://example.com/x",
        "http:/example.com/x",
    };
    for (const std::string& address : addresses) {
        EXPECT_EQ(PrepareRequestAddress(address), ParseRequestAddress(address)) << address;
    }
    EXPECT_EQ(PrepareRequestAddress(addresses[0]), addresses[0]);
}

// Random addresses over the characters where a shortcut could go wrong.
TEST(RequestAddress, RandomAddressesAgreeWithTheParser) {
    std::mt19937 random(20261213);
    auto pick = [&](const std::vector<std::string>& choices) {
        return choices[random() % choices.size()];
    };
    auto some = [&](const std::string& alphabet, std::size_t most) {
        std::string text;
        for (std::size_t n = random() % (most + 1); n > 0; --n) {
            text += alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string host;
        for (std::size_t labels = 1 + random() % 4; labels > 0; --labels) {
            host += some("abz09-xX", 4);
            if (labels > 1) {
                host += '.';
            }
        }
        const std::string address = pick({"http://", "https://", "HTTP://", "http:/"}) + host +
                                    pick({"", ":", ":80", ":080", ":8080", ":0", ":99999"}) +
                                    pick({"/", "", "?"}) + some("ab/.%2e#?@:=&\\ ~", 12);
        ASSERT_EQ(PrepareRequestAddress(address), ParseRequestAddress(address)) << address;
    }
}

}  // namespace
}  // namespace moying
