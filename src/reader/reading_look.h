// How the reader's page looks: its colours, the text column and its spacing, the font and the
// type size. Kept in the library's settings; the defaults are the page as it always was.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "reader/reading_library.h"

namespace moying {

class LibraryStore;
class StoreWorker;

enum class ReadingTheme { kDefault, kNight, kEyeCare, kParchment };

struct ReadingLook {
    // Each one's limits, which Bounded keeps to.
    static constexpr int kSmallestType = 8;
    static constexpr int kLargestType = 72;
    static constexpr int kLargestMargin = 400;
    static constexpr int kLargestLineLength = 200;
    static constexpr double kSmallestLineSpacing = 1.0;
    static constexpr double kLargestLineSpacing = 2.5;
    static constexpr int kLargestParagraphSpacing = 200;

    ReadingTheme theme = ReadingTheme::kDefault;
    // Pixels kept free left and right of the text column.
    int margin = 0;
    // The widest the column may be, in characters of the type; 0: as wide as the box.
    int lineLength = 0;
    // Line height as a multiple of the font's.
    double lineSpacing = kSmallestLineSpacing;
    // Pixels after each paragraph.
    int paragraphSpacing = 0;
    // The family read in; empty: the program's Chinese sans.
    QString fontFamily;
    // Points; none: the box's own size.
    std::optional<int> typeSize;

    bool operator==(const ReadingLook&) const = default;
};

// The look with each value brought into its limits.
ReadingLook Bounded(ReadingLook look);

// The themes in the order offered, and their names as the settings panel shows them.
inline constexpr ReadingTheme kReadingThemes[] = {ReadingTheme::kDefault, ReadingTheme::kNight,
                                                  ReadingTheme::kEyeCare, ReadingTheme::kParchment};
QString ThemeCaption(ReadingTheme theme);

// Settings the look is kept in, besides the type size (kTypeSizeSetting).
inline constexpr const char* kThemeSetting = "reader/theme";
inline constexpr const char* kMarginSetting = "reader/margin";
inline constexpr const char* kLineLengthSetting = "reader/line-length";
inline constexpr const char* kLineSpacingSetting = "reader/line-spacing";
inline constexpr const char* kParagraphSpacingSetting = "reader/paragraph-spacing";
inline constexpr const char* kFontSetting = "reader/font";

// The look kept in the library: read at start-up on the thread that holds the store. A value
// that is no number or names no theme is left at its default; a number out of limits is brought
// into them.
ReadingLook ReadReadingLook(LibraryStore& store);

// Any thread: keeps every value of look (the type size only when it has one).
void RememberReadingLook(StoreWorker* library, const ReadingLook& look, LibraryWriteFailed failed);

}  // namespace moying
