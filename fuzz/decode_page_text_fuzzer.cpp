// DecodePageText over any response body. Half the inputs get a declaration of one of a list of
// character sets put in front, so that every converter is reached, not only those the fuzzer
// happens to spell out.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "text/regex_object.h"
#include "text/text.h"
#include "web/decode_page_text.h"

namespace {

const char* const kCharsets[] = {
    "utf-8",      "UTF-8",        "gbk",        "GBK",        "gb2312",      "GB2312",
    "gb18030",    "big5",         "Big5-HKSCS", "shift_jis",  "euc-jp",      "euc-kr",
    "iso-8859-1", "windows-1252", "koi8-r",     "utf-16",     "utf-16le",    "utf-16be",
    "utf-32",     "utf-7",        "ucs-2",      "hz-gb-2312", "iso-2022-jp", "iso-2022-cn",
    "x-gbk",      "cp936",        "euc-cn",     "csgb2312",   "no-such-set", "-",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moying::Bytes body;
    if (size > 0 && (data[0] & 0x80) != 0) {
        const char* charset = kCharsets[data[0] % std::size(kCharsets)];
        const std::string meta = std::string("<meta charset=\"") + charset + "\">";
        body.assign(meta.begin(), meta.end());
        body.insert(body.end(), data + 1, data + size);
    } else {
        body.assign(data, data + size);
    }
    const moying::Text text = moying::DecodePageText(body);
    // The declaration is found as the meta-charset pattern finds it over the whole window.
    const std::string_view raw(reinterpret_cast<const char*>(body.data()), body.size());
    const moying::Text rawText(moying::UpToZero(moying::Text(raw)));
    moying::RegexObject regex;
    const moying::Text expected =
        regex.Search(R"(<meta.+?charset=[^\w]?([-\w]+))", rawText.substr(0, 1024))
            ? regex.SubMatchText(1, 1)
            : moying::Text();
    if (moying::DeclaredCharset(rawText) != expected) {
        __builtin_trap();
    }
    // The result is a Text, which ends at its first zero byte.
    if (text.find('\0') != moying::Text::npos) {
        __builtin_trap();
    }
    return 0;
}
