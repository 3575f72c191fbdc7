// Line-break tags and character references left in a chapter after the cleanup pairs.
#include "reader/chapter_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.h"

namespace moying::test {
namespace {

TEST(ChapterMarkup, DecodesLineBreaksAndCharacterReferences) {
    struct Case {
        const char* name;
        Text text;
        Text decoded;
    };
    const std::vector<Case> cases = {
        {"the line sites of this family write",
         Gbk("&nbsp;&nbsp;&nbsp;&nbsp;第一段<br /><br />&nbsp;&nbsp;&nbsp;&nbsp;第二段"),
         Gbk("    第一段\r\n\r\n    第二段")},
        // Line-break tags in every form, any case, with blanks.
        {"br forms", "a<br>b<br/>c<br />d<BR>e<Br/>f<bR \t />g<br >h<br/ >i",
         "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni"},
        {"no line-break tags", "<b>x</b>< br><br x><br//><brb></br><br",
         "<b>x</b>< br><br x><br//><brb></br><br"},
        // Named references, in exact case and with their ";".
        {"named references", "&nbsp;&amp;&lt;&gt;&quot;&apos;", " &<>\"'"},
        {"named references in other case or cut short", "&NBSP;&Amp;&nbsp&lt&apos",
         "&NBSP;&Amp;&nbsp&lt&apos"},
        {"decoded text is not read again", "&amp;lt;&amp;amp;&#38;gt;&lt;br>", "&lt;&amp;&gt;<br>"},
        // Numeric references to characters GBK holds.
        {"decimal and hex ideographic space", "&#12288;&#x3000;&#X3000;",
         "\xA1\xA1\xA1\xA1\xA1\xA1"},
        {"ASCII and Chinese by number", "&#65;&#x4e2d;&#x4E2D;&#0063;", "A" + Gbk("中中") + "?"},
        // Numeric references that name nothing GBK holds stay as written.
        {"zero, surrogates and beyond Unicode", "&#0;&#xD800;&#xdfff;&#x110000;&#1114112;",
         "&#0;&#xD800;&#xdfff;&#x110000;&#1114112;"},
        {"digits that would overflow", "&#99999999999999999999999;&#xFFFFFFFFFFFF0041;",
         "&#99999999999999999999999;&#xFFFFFFFFFFFF0041;"},
        {"characters GBK lacks come as GB18030", "&#x20AC;&#8364;&#xE4;&#x1F600;",
         "\xA2\xE3\xA2\xE3\x81\x30\x8A\x31\x94\x39\xFC\x36"},
        {"a reference to the mark for what is no character stays", "&#xFFFD;", "&#xFFFD;"},
        {"not numeric references", "&#12288&#;&#x;&#x3000 ;&#-1;&# 65;&#xG;&#12a;",
         "&#12288&#;&#x;&#x3000 ;&#-1;&# 65;&#xG;&#12a;"},
        // Text without markup stays byte for byte.
        {"plain text", Gbk("第一章 正文，a < b & c > d。") + "\x80\xFF\x81",
         Gbk("第一章 正文，a < b & c > d。") + "\x80\xFF\x81"},
        {"an ampersand or a bracket at the end", "a&", "a&"},
        {"a bracket at the end", "a<", "a<"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeChapterMarkup(c.text), c.decoded) << c.name;
    }
}

// A byte of 0x80 or above takes the byte after it, so markup never starts in a trail byte;
// every trail GBK uses (0x40 to 0xFE, among them "@" and "[") is kept with its lead, and the
// markup right after the pair is read.
TEST(ChapterMarkup, NeverStartsInsideATwoByteUnit) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (const char* rest : {"<br>", "&amp;", "&#65;"}) {
            const Text text = static_cast<char>(lead) + Text(rest);
            EXPECT_EQ(DecodeChapterMarkup(text), text) << lead << rest;
        }
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const Text pair = {static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_EQ(DecodeChapterMarkup(pair + "&amp;<br>"), pair + "&\r\n") << lead << trail;
        }
    }
}

}  // namespace
}  // namespace moying::test
