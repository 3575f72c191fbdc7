#include "web/resolve_address.h"

#include <gtest/gtest.h>

#include "gbk.h"

namespace moying {
namespace {

TEST(ResolveAddress, JoinsRelativeLinksWithTheirPageAsABrowserDoes) {
    struct Case {
        const char* base;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h:81/book/1/", "12.html", "http://h:81/book/1/12.html"},
        {"http://h/book/1/index.html", "12.html", "http://h/book/1/12.html"},
        {"http://h/book/1/index.html", "/book/2/3.html", "http://h/book/2/3.html"},
        {"http://h/book/1/", "../2/3.html", "http://h/book/2/3.html"},
        {"https://h/book/1/", "//cdn.h/3.html", "https://cdn.h/3.html"},
        {"http://h", "3.html", "http://h/3.html"},
        // Absolute links stay exactly as written, whatever the page.
        {"http://h/book/1/", "http://other/BOOK/../x.html", "http://other/BOOK/../x.html"},
        {"http://h/book/1/", "ftp://f/x", "ftp://f/x"},
        // Nothing to join with: the link stays as it is and fails as it would have.
        {"", "12.html", "12.html"},
        {"not an address", "12.html", "12.html"},
        {"http://h/book/1/", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveAddress(c.base, c.target), c.expected) << c.base << " + " << c.target;
    }
    // GBK bytes in a relative link reach the site as those bytes.
    EXPECT_EQ(ResolveAddress("http://h/书/", test::Gbk("第一章.html")),
              "http://h/%E4%B9%A6/%B5%DA%D2%BB%D5%C2.html");
}

}  // namespace
}  // namespace moying
