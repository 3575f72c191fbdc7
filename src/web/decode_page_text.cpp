#include "web/decode_page_text.h"

#include <string_view>

#include "text/code_page.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"
#include "web/process_events_hook.h"

namespace moying {
namespace {

constexpr int kSearchWindowBytes = 1024;
const Text kMetaCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";

std::string_view BodyText(const Bytes& body) {
    return {reinterpret_cast<const char*>(body.data()), body.size()};
}

Text UpToZero(std::string_view bytes) {
    return Text(bytes.substr(0, bytes.find('\0')));
}

// The declared set's name, or empty text; found tells whether the search ran at all.
Text DeclaredCharset(const Text& rawText, bool& found) {
    RegexObject regex;
    found = regex.Search(kMetaCharsetPattern, Left(rawText, kSearchWindowBytes));
    return found ? regex.SubMatchText(1, 1) : Text();
}

Text Decode(const Bytes& body) {
    const Text rawText = UpToZero(BodyText(body));
    bool found = false;
    const Text charset = DeclaredCharset(rawText, found);
    Text result = rawText;
    if (!charset.empty() && charset != "gbk" && charset != "gb2312") {
        Text converted;
        if (ConvertCharset(BodyText(body), charset.c_str(), CodePageCharset(kCodePageGbk),
                           converted)) {
            result = UpToZero(converted);
        }
    }
    if (found) {
        ProcessPendingEvents();
    }
    return result;
}

}  // namespace

Text DecodePageText(const Bytes& body) {
    Text result = Decode(body);
    ProcessPendingEvents();
    return result;
}

}  // namespace moying
