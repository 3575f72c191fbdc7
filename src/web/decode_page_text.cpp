#include "web/decode_page_text.h"

#include <string_view>

#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

constexpr int kSearchWindowBytes = 1024;
const Text kMetaCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";

std::string_view BodyText(const Bytes& body) {
    return {reinterpret_cast<const char*>(body.data()), body.size()};
}

// Names that browsers and the platform's converter read as code page 936 itself, and GB18030,
// its superset: pages in them are read by the program's own rule for its text. iconv would
// take "GB2312" as the narrower EUC-CN and turn every GBK-only character into "?".
bool NamesCodePage936(const Text& charset) {
    static constexpr std::string_view kNames[] = {
        "gbk", "gb2312", "x-gbk", "cp936", "ms936", "windows-936", "euc-cn", "csgb2312", "gb18030"};
    for (std::string_view name : kNames) {
        if (charset.size() == name.size() && MatchesAt(charset, 0, name, true)) {
            return true;
        }
    }
    return false;
}

Text UpToZero(std::string_view bytes) {
    return Text(bytes.substr(0, bytes.find('\0')));
}

// Where the first "<meta" (in any case) stands in window, byte by byte; npos when nowhere.
size_t FirstMetaTag(std::string_view window) {
    for (size_t at = window.find('<'); at != std::string_view::npos;
         at = window.find('<', at + 1)) {
        if (MatchesAt(window, at + 1, "meta", true)) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The declared set's name, or empty text.
Text FindDeclaredCharset(std::string_view rawText) {
    // A match can only begin at a "<meta", and "<" is never the second byte of a GBK
    // character, so the page reads the same from there: the pattern runs over that part of the
    // window alone, or not at all when the window has none.
    const std::string_view window = rawText.substr(0, kSearchWindowBytes);
    const size_t meta = FirstMetaTag(window);
    if (meta == std::string_view::npos) {
        return {};
    }
    RegexObject regex;
    return regex.Search(kMetaCharsetPattern, Text(window.substr(meta))) ? regex.SubMatchText(1, 1)
                                                                        : Text();
}

Text Decode(const Bytes& body) {
    Text result = UpToZero(BodyText(body));
    const Text charset = FindDeclaredCharset(result);
    if (!charset.empty() && charset != "gbk" && charset != "gb2312") {
        Text converted;
        const char* from =
            NamesCodePage936(charset) ? CodePageCharset(kCodePageGbk) : charset.c_str();
        if (ConvertCharset(BodyText(body), from, CodePageCharset(kCodePageGbk), converted)) {
            result = UpToZero(converted);
        }
    }
    return result;
}

}  // namespace

Text DeclaredCharset(std::string_view rawText) {
    return FindDeclaredCharset(rawText);
}

Text DecodePageText(const Bytes& body) {
    return Decode(body);
}

}  // namespace moying
