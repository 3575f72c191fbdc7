/*
 * Holds the demo site's catalog of five books and the chapter text served for them. BuildCatalog
 * runs once, the first time DemoBooks is called, and its result is kept for the rest of the run;
 * FindDemoBook looks a book up in that list. Four books are parsed from hand-written texts. The
 * third has 3,210 chapters made by LongBookChapter from a seeded generator, so every run yields
 * the same text. ServedContent gives a chapter as page markup, CleanedContent gives the same
 * chapter as plain lines, and ExpectedPackedBook joins every chapter's name and cleaned text into
 * one GBK string.
 */
#include "demo/book_catalog.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "demo/book_texts.h"
#include "text/code_page.h"

namespace moying::demo {
namespace {

constexpr std::string_view kIndent = "\u3000\u3000";  // two ideographic spaces
constexpr std::string_view kAdMarker = "<fontcolor=red><b></b></font>";
constexpr int kLongBookChapters = 3210;

// Splits the hand-written format (see book_texts.cpp) into chapters.
std::vector<DemoChapter> ParseChapters(std::string_view text) {
    // Any line before the first "# " heading has no chapter to go to and is dropped. A blank line
    // ends a paragraph, and consecutive non-blank lines become the lines of one paragraph. For
    // example, "# A\nx\ny\n\nz" gives chapter "A" with paragraphs {x, y} and {z}.
    std::vector<DemoChapter> chapters;
    bool inParagraph = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // When the last line has no newline, find returns npos, so substr takes the whole
        // remainder and the text becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("# ")) {
            chapters.push_back({std::string(line.substr(2)), {}, false});
            inParagraph = false;
        } else if (line.empty()) {
            inParagraph = false;
        } else if (!chapters.empty()) {
            auto& paragraphs = chapters.back().paragraphs;
            if (!inParagraph) {
                paragraphs.emplace_back();
                inParagraph = true;
            }
            paragraphs.back().emplace_back(line);
        }
    }
    return chapters;
}

// splitmix64: the long book's text depends on nothing but the chapter number.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    template <size_t N>
    std::string_view Pick(const std::array<std::string_view, N>& items) {
        return items[Next() % N];
    }

    // Both bounds are included: Between(4, 7) returns one of 4, 5, 6 or 7. high must not be below
    // low.
    int Between(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

// The first name appears three times, so it is picked as the hero in half the chapters.
constexpr std::array<std::string_view, 6> kHeroes = {
    "陆长明", "陆长明", "陆长明", "苏清寒", "阿瑶", "莫问",
};
constexpr std::array<std::string_view, 8> kOthers = {
    "苏清寒", "阿瑶", "老剑师莫问", "黑袍人", "青云城主", "守阁长老", "说书先生", "白衣少年",
};
constexpr std::array<std::string_view, 12> kPlaces = {
    "青石镇", "落霞峰", "藏经阁", "断魂崖", "寒潭",   "古剑冢",
    "云梦泽", "天机城", "万妖林", "北冥海", "问心台", "玄水河",
};
constexpr std::array<std::string_view, 8> kThings = {
    "锈剑", "残经", "青灯", "玉符", "旧信", "木匣", "铜镜", "骨笛",
};
constexpr std::array<std::string_view, 12> kActions = {
    "夜探", "初入", "再临", "血战", "独守", "远赴", "重返", "夜渡", "智取", "惊变", "问道", "论剑",
};
// {P} a hero, {Q} someone else, {L} a place, {T} a thing.
constexpr std::array<std::string_view, 18> kSentences = {
    "{P}站在{L}的石阶上，望着远处翻涌的云海，久久没有说话。",
    "风从{L}的方向吹来，带着一股潮湿的草木气息。",
    "{P}低头看了看手中的{T}，眉头微微皱起。",
    "{Q}走到{P}身边，轻声问起三年前在{L}许下的约定。",
    "夜色渐深，{L}上空的星辰一颗接一颗地亮了起来。",
    "{P}深吸一口气，体内的灵力沿着经脉缓缓流转，周身泛起一层淡淡的光。",
    "远处传来一阵急促的钟声，惊起了林间的飞鸟。",
    "{Q}冷笑一声，袖中的{T}化作一道寒光，直奔{P}而来。",
    "{P}侧身避开，脚下一点，已掠出数丈之外。",
    "众人面面相觑，谁也没有想到，{L}之中竟藏着这样的秘密。",
    "{P}想起师父临别前的嘱托，心中一阵酸楚。",
    "雨下得越来越大，打在{L}的青瓦上，发出密集的声响。",
    "{Q}沉默良久，终于将那件{T}交到了{P}的手里。",
    "这一夜，{P}在{L}枯坐到天明，终于有所领悟。",
    "山脚下的客栈里人声鼎沸，说的都是{L}即将开启的消息。",
    "{P}抬手拂去{T}上的尘土，上面的字迹依稀可辨。",
    "{Q}的目光落在{T}上，神色变了又变。",
    "天边泛起鱼肚白，{L}的轮廓一点点从晨雾里显露出来。",
};
// clang-format off
// An exchange: question i is answered by answer i.
constexpr std::array<std::string_view, 6> kQuestions = {
    "“{L}的事，你打算什么时候动身？”{Q}问道。",
    "“你可知道这{T}的来历？”{Q}压低了声音。",
    "“此去{L}，凶多吉少。”{Q}叹了口气。",
    "“你还要等到什么时候？”{Q}盯着{P}。",
    "“{T}在你手里，比在我手里更好。”{Q}说道。",
    "“这一剑，你接得住吗？”{Q}缓缓拔剑。",
};
// clang-format on
constexpr std::array<std::string_view, 6> kAnswers = {
    "“明日一早。”{P}答得干脆。",
    "“知道一些，却不敢说全。”{P}摇了摇头。",
    "“纵是刀山火海，也总要有人去。”{P}笑了笑。",
    "“等该来的人来。”{P}望向{L}的方向。",
    "“那我便替你守着。”{P}郑重地收下了。",
    "“接不住，也要接。”{P}握紧了手中的剑。",
};

// Each slot is exactly three bytes, "{X}", which is why the pattern is advanced by open + 3. Any
// letter other than P, Q or L is filled with a thing.
std::string Fill(std::string_view pattern, Random& random, std::string_view hero) {
    std::string out;
    while (!pattern.empty()) {
        const size_t open = pattern.find('{');
        out += pattern.substr(0, open);
        if (open == std::string_view::npos) {
            break;
        }
        const char slot = pattern[open + 1];
        pattern = pattern.substr(open + 3);
        switch (slot) {
            case 'P':
                out += hero;
                break;
            case 'Q': {
                // Someone else: never the hero under another name.
                std::string_view other = random.Pick(kOthers);
                // A name in kOthers that contains the hero's name is picked again. For example,
                // with hero "莫问", the pick "老剑师莫问" is redrawn. The list always has names that
                // don't contain any hero, so the loop ends.
                while (other.find(hero) != std::string_view::npos) {
                    other = random.Pick(kOthers);
                }
                out += other;
                break;
            }
            case 'L':
                out += random.Pick(kPlaces);
                break;
            default:
                out += random.Pick(kThings);
                break;
        }
    }
    return out;
}

DemoChapter LongBookChapter(int n) {
    // The seed depends only on n, so chapter n reads the same on every run and does not depend on
    // the order in which chapters are built.
    Random random(0x5EEDULL * 1000003ULL + static_cast<std::uint64_t>(n));
    DemoChapter chapter;
    chapter.name = "第" + ChineseNumber(n) + "章 " + std::string(random.Pick(kActions)) +
                   std::string(random.Pick(kPlaces));
    const std::string_view hero = random.Pick(kHeroes);
    const int paragraphs = random.Between(4, 7);
    for (int p = 0; p < paragraphs; ++p) {
        // A paragraph is an exchange about one time in four. The question and answer share an
        // index so that they belong together, and they become two lines of one paragraph.
        if (random.Next() % 4 == 0) {
            // A short exchange: two lines of one paragraph.
            const size_t pair = random.Next() % kQuestions.size();
            chapter.paragraphs.push_back(
                {Fill(kQuestions[pair], random, hero), Fill(kAnswers[pair], random, hero)});
            continue;
        }
        std::string line;
        const int sentences = random.Between(2, 4);
        for (int s = 0; s < sentences; ++s) {
            line += Fill(random.Pick(kSentences), random, hero);
        }
        chapter.paragraphs.push_back({std::move(line)});
    }
    return chapter;
}

// Counts characters, not bytes: a Chinese character is three UTF-8 bytes but only one lead byte.
long CharacterCount(const std::vector<DemoChapter>& chapters) {
    long count = 0;
    for (const DemoChapter& chapter : chapters) {
        for (const auto& paragraph : chapter.paragraphs) {
            for (const std::string& line : paragraph) {
                for (const char c : line) {
                    // Count UTF-8 lead bytes, not continuation bytes.
                    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
                }
            }
        }
    }
    return count;
}

std::vector<DemoChapter> LongBookChapters() {
    std::vector<DemoChapter> chapters;
    chapters.reserve(kLongBookChapters);
    for (int n = 1; n <= kLongBookChapters; ++n) {
        chapters.push_back(LongBookChapter(n));
    }
    return chapters;
}

std::vector<DemoBook> BuildCatalog() {
    // id, key, title, author, category, status, updated, intro, charset, chapters; the
    // character count follows from the chapters below.
    std::vector<DemoBook> books;
    // Each book's id equals its position plus one. FindDemoBook relies on this when it indexes by
    // id - 1.
    books.push_back({1, "shanzhongtingyu", "山中听雨", "林晚舟", "都市", "完本", "25-06-18",
                     "城里的年轻人回到深山，守着爷爷留下的茶园，听了一年四季的雨。",
                     PageCharset::kGbk, ParseChapters(MountainRainText()), 0});
    books.push_back({2, "xingheluren", "星河旅人", "苏明远", "科幻", "完本", "25-04-02",
                     "一艘旧货船，一批种子，一段穿过小行星带的航程。", PageCharset::kUtf8,
                     ParseChapters(StarTravellerText()), 0});
    books.push_back({3, "wanguchangming", "万古长明", "青石客", "玄幻", "连载", "25-07-21",
                     "青石镇少年陆长明拾得一柄锈剑，从此踏上问道之路。", PageCharset::kGbk,
                     LongBookChapters(), 0});
    books.push_back({4, "shanjuxiaozha", "山居小札", "林晚舟", "散文", "完本", "24-11-09",
                     "晨雾、竹笋、柿子与火塘：山居四则。", PageCharset::kGbk,
                     ParseChapters(MountainNotesText()), 0});
    books.push_back({5, "yixianglaixin", "异乡来信", "周小满", "都市", "完本", "25-08-30",
                     "一个港口邮局，一年的海外来信，一个都不能丢的名字。", PageCharset::kUtf8,
                     ParseChapters(LettersFromAfarText()), 0});

    for (DemoBook& book : books) {
        for (size_t i = 0; i < book.chapters.size(); ++i) {
            // Chapters 2, 7, 12 and so on (counting from 1) get the ad marker.
            book.chapters[i].adMarker = (i + 1) % 5 == 2;
        }
        // The character count is filled in here, after parsing, so every literal above passes 0
        // for it.
        book.characterCount = CharacterCount(book.chapters);
    }
    return books;
}

}  // namespace

// The catalog is built only once, which matters because building the long book's chapters takes
// real work.
const std::vector<DemoBook>& DemoBooks() {
    static const std::vector<DemoBook> books = BuildCatalog();
    return books;
}

const DemoBook* FindDemoBook(int id) {
    const std::vector<DemoBook>& books = DemoBooks();
    // Ids outside 1 to 5 give null rather than reading outside the list.
    if (id < 1 || id > static_cast<int>(books.size())) {
        return nullptr;
    }
    return &books[static_cast<size_t>(id - 1)];
}

// Paragraphs are wrapped in <p>…</p>, and the lines within a paragraph are separated by "</br>"
// and a line break. An ad-marked chapter has the marker right after its first paragraph.
std::string ServedContent(const DemoChapter& chapter) {
    std::string content;
    for (size_t p = 0; p < chapter.paragraphs.size(); ++p) {
        content += "<p>";
        const auto& lines = chapter.paragraphs[p];
        for (size_t l = 0; l < lines.size(); ++l) {
            if (l > 0) {
                content += "</br>\r\n";
            }
            content += kIndent;
            content += lines[l];
        }
        content += "</p>";
        if (p == 0 && chapter.adMarker) {
            content += kAdMarker;
        }
    }
    return content;
}

std::string CleanedContent(const DemoChapter& chapter) {
    std::string content;
    for (const auto& lines : chapter.paragraphs) {
        content += "\r\n";
        for (size_t l = 0; l < lines.size(); ++l) {
            if (l > 0) {
                content += "\r\n";
            }
            content += kIndent;
            content += lines[l];
        }
        content += "\r\n";
    }
    return content;
}

std::string WordCount(const DemoBook& book) {
    // Rounds up to whole thousands: 1,500 characters gives "2K", 1,000 gives "1K" and 0 gives
    // "0K".
    return std::to_string((book.characterCount + 999) / 1000) + "K";
}

// An unknown id gives an empty string. The result is GBK for every book, including books whose
// pages are served as UTF-8.
std::string ExpectedPackedBook(int id) {
    const DemoBook* book = FindDemoBook(id);
    if (book == nullptr) {
        return {};
    }
    std::string packed;
    for (const DemoChapter& chapter : book->chapters) {
        packed += chapter.name;
        packed += "\r\n\r\n";
        packed += CleanedContent(chapter);
        packed += "\r\n\r\n";
    }
    return Utf8ToGbk(packed);
}

// Numbers outside 1 to 9999 are returned as ordinary digits.
std::string ChineseNumber(int n) {
    if (n < 1 || n > 9999) {
        return std::to_string(n);
    }
    static constexpr std::array<std::string_view, 10> kDigits = {"零", "一", "二", "三", "四",
                                                                 "五", "六", "七", "八", "九"};
    static constexpr std::array<std::string_view, 4> kUnits = {"千", "百", "十", ""};
    const std::array<int, 4> digits = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
    std::string text;
    bool started = false;
    // A zero inside the number is written once, before the next nonzero digit, and only after a
    // digit has been written. Leading and trailing zeros are not written. For example, 105 gives
    // "一百零五", 1001 gives "一千零一" and 10 gives "十".
    bool zeroPending = false;
    for (size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[i];
        if (d == 0) {
            zeroPending = started;
            continue;
        }
        if (zeroPending) {
            text += kDigits[0];
            zeroPending = false;
        }
        // Ten to nineteen read "十", "十一" …, not "一十".
        if (!(i == 2 && d == 1 && !started)) {
            text += kDigits[static_cast<size_t>(d)];
        }
        text += kUnits[i];
        started = true;
    }
    return text;
}

}  // namespace moying::demo
