#include "web/cookies.h"

#include <unordered_set>
#include <vector>

#include "text/find_text.h"
#include "text/text_primitives.h"
#include "web/cookie_blanks.h"

namespace moying {
namespace {

const Text kSetCookie = "Set-Cookie";
const Text kSetCookieColon = "Set-Cookie:";
const Text kEntrySeparator = "; ";
const Text kDeletedSuffix = "=deleted";

// Cuts n bytes off the end; shorter text becomes empty.
void CutEnd(Text& text, size_t n) {
    text.resize(text.size() > n ? text.size() - n : 0);
}

bool EndsWith(const Text& text, const Text& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

Text NormaliseSetCookie(const Text& headers) {
    return ReplaceAll(headers, kSetCookie, kSetCookie, true);
}

void CollectCookie(std::string_view lineBytes, Text& responseCookies) {
    // Most header lines do not hold the name's bytes at all; only those that do are copied
    // and searched character by character.
    if (lineBytes.find(kSetCookie) == std::string_view::npos) {
        return;
    }
    const Text line(lineBytes);
    if (FindText(line, kSetCookie) == -1) {
        return;
    }
    const Text entry = FindText(line, ";") != -1 ? TextBetween(line, kSetCookieColon, ";")
                                                 : ReplaceAll(line, kSetCookieColon, {}, true);
    responseCookies += TrimBlanks(entry);
    responseCookies += kEntrySeparator;
}

void FinishCookies(Text& responseCookies) {
    CutEnd(responseCookies, kEntrySeparator.size());
}

Text MergeCookies(Text& oldCookies, Text& newCookies) {
    oldCookies = RemoveBlanks(oldCookies);
    newCookies = RemoveBlanks(newCookies);

    // New entries are not compared with each other; an old entry goes in only when no
    // entry already in the list has its name. A set keeps a long hostile list linear.
    std::vector<Text> merged = Split(newCookies, ";");
    std::unordered_set<Text> mergedNames;
    for (const Text& entry : merged) {
        mergedNames.insert(CookieName(entry));
    }
    for (Text& entry : Split(oldCookies, ";")) {
        if (mergedNames.insert(CookieName(entry)).second) {
            merged.push_back(std::move(entry));
        }
    }

    oldCookies.clear();
    for (const Text& entry : merged) {
        if (!EndsWith(entry, kDeletedSuffix)) {
            oldCookies += entry;
            oldCookies += kEntrySeparator;
        }
    }
    CutEnd(oldCookies, kEntrySeparator.size());
    oldCookies = JoinDistinct(oldCookies, kEntrySeparator);
    return oldCookies;
}

Text CookieName(const Text& entry) {
    const int equals = FindText(entry, "=");
    return TrimBlanks(equals == -1 ? entry : Left(entry, equals - 1));
}

Text JoinDistinct(const Text& text, const Text& separator) {
    std::unordered_set<Text> kept;
    Text result;
    for (const Text& piece : Split(text, separator)) {
        if (kept.insert(piece).second) {
            result += piece;
            result += separator;
        }
    }
    CutEnd(result, separator.size());
    return result;
}

}  // namespace moying
