// One regular expression run over one GBK text, with match and group access counted
// from 1. Matching runs on the text's UTF-16 form; positions handed out are byte offsets
// into the GBK text. A Text ends at its first zero byte, for pattern and subject alike.
#pragma once

#include <memory>

#include "text/text.h"

namespace moying {

class RegexObject {
public:
    RegexObject();
    ~RegexObject();
    RegexObject(const RegexObject&) = delete;
    RegexObject& operator=(const RegexObject&) = delete;

    // Forgets the pattern, the subject and the matches.
    void Destroy();

    // A new object that shares this one's pattern, subject and matches; a later Search on
    // either object leaves the other as it was.
    std::unique_ptr<RegexObject> Clone() const;

    // Runs pattern over subject, forgetting the previous search. True when the search ran
    // (also with no match); false when it could not (an invalid pattern, or a match that
    // hit the engine's limits), which leaves no matches.
    // ignoreCase = !caseSensitive; "." never matches a line feed; with global, all
    // non-overlapping matches from left to right, else the first only. With
    // expandQuoteMarker, every "#引号" in the pattern becomes a double quote.
    bool Search(const Text& pattern, const Text& subject, bool caseSensitive = false,
                bool multiline = true, bool global = true, bool expandQuoteMarker = false);

    // Kept empty: the operation table has a slot here that does nothing.
    void Reserved();

    // The pattern of the last search, after any "#引号" expansion; empty before one.
    Text GetPattern() const;

    // The stored subject with the matches of the last search replaced. $1..$99, $&, $`,
    // $' and $$ in replacement stand for the usual parts of each match. Empty when the
    // last search did not run.
    Text ReplaceMatches(const Text& replacement = {}) const;

    int MatchCount() const;

    // The text of match matchIndex (from 1); empty outside the matches. With
    // wantPosition, position receives the match's 0-based byte offset in the subject
    // (-2 outside the matches).
    Text MatchText(int matchIndex, int& position, bool wantPosition) const;
    Text MatchText(int matchIndex) const;

    // The text of group groupIndex (from 1) of match matchIndex (from 1); empty for a
    // group that took no part or an index outside what was found. With wantPosition,
    // position receives the group's 0-based byte offset in the subject (-2 when the
    // group took no part or is outside what was found).
    Text SubMatchText(int matchIndex, int groupIndex, int& position, bool wantPosition) const;
    Text SubMatchText(int matchIndex, int groupIndex) const;

    // The number of capture groups of the pattern when there is a first match; else 0.
    int SubMatchCount() const;

private:
    struct State;
    std::shared_ptr<const State> state_;
};

}  // namespace moying
