// Cookie texts kept in the caller's own variables: "name=value" entries separated by "; ",
// without attributes. Nothing here keeps state between calls.
#pragma once

#include <string_view>

#include "text/text.h"

namespace moying {

// The header block with every "Set-Cookie", in any letter case and anywhere in the block,
// written as "Set-Cookie".
Text NormaliseSetCookie(const Text& headers);

// When the line holds "Set-Cookie" (exact case), appends its entry and "; " to
// responseCookies: the text after the first "Set-Cookie:" up to the next ";", or, for a
// line without ";", the line without any "Set-Cookie:"; blanks trimmed either way.
void CollectCookie(std::string_view line, Text& responseCookies);

// Ends a collection: cuts the last two bytes off, whether or not a cookie was collected.
void FinishCookies(Text& responseCookies);

// Merges the cookies a response set (newCookies) into the cookies that went with the
// request (oldCookies): new entries first, then the old ones whose name no entry before
// them has; entries ending in "=deleted" and exact repeats dropped. Both variables lose
// their blanks; oldCookies ends up holding the result, which is also returned.
Text MergeCookies(Text& oldCookies, Text& newCookies);

// The entry's name: the text before its first "=" (all of it when there is none), blanks
// trimmed.
Text CookieName(const Text& entry);

// The pieces of text between separators, each kept at its first occurrence only (exact
// comparison), joined with separator again.
Text JoinDistinct(const Text& text, const Text& separator);

}  // namespace moying
