/*
 * Turns a ReadingLook into library settings and back. Themes are stored by plain name, integers as
 * decimal strings, and line spacing as whole hundredths. Reading starts from the defaults,
 * overlays each setting that parses, and clamps the result with Bounded. Writing posts one setting
 * per value through RememberSetting.
 */
#include "reader/reading_look.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "library/library_store.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

// The themes as the settings keep them: plain names, whatever the captions become.
constexpr std::string_view kThemeNames[] = {"default", "night", "eye-care", "parchment"};

// The whole string must be a decimal int: a missing key, "12px" or " 12" give nothing, and a
// leading '+' is refused by from_chars.
std::optional<int> Number(LibraryStore& store, const char* key) {
    const std::optional<std::string> value = store.Setting(key);
    if (!value) {
        return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // For example, "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN, which Bounded
    // then clamps to the nearest limit.
    if (error == std::errc::result_out_of_range) {
        // Far beyond a limit, yet a number: it lands on that limit.
        return value->starts_with('-') ? std::numeric_limits<int>::min()
                                       : std::numeric_limits<int>::max();
    }
    if (error != std::errc() || end != value->data() + value->size()) {
        return std::nullopt;
    }
    return number;
}

// Line spacing is kept in hundredths, so that no locale's decimal point enters the library.
constexpr int kSpacingHundredths = 100;

}  // namespace

ReadingLook Bounded(ReadingLook look) {
    look.margin = std::clamp(look.margin, 0, ReadingLook::kLargestMargin);
    look.lineLength = std::clamp(look.lineLength, 0, ReadingLook::kLargestLineLength);
    // NaN and the infinities cannot be clamped meaningfully, so they fall to the smallest spacing;
    // otherwise, for example, 3.0 becomes 2.5 and a margin of 500 becomes 400.
    look.lineSpacing = std::isfinite(look.lineSpacing)
                           ? std::clamp(look.lineSpacing, ReadingLook::kSmallestLineSpacing,
                                        ReadingLook::kLargestLineSpacing)
                           : ReadingLook::kSmallestLineSpacing;
    look.paragraphSpacing =
        std::clamp(look.paragraphSpacing, 0, ReadingLook::kLargestParagraphSpacing);
    // No type size stays none, meaning the box's own size.
    if (look.typeSize) {
        look.typeSize =
            std::clamp(*look.typeSize, ReadingLook::kSmallestType, ReadingLook::kLargestType);
    }
    return look;
}

QString ThemeCaption(ReadingTheme theme) {
    // Any value outside the four cases falls to the default caption.
    switch (theme) {
        case ReadingTheme::kNight:
            return Caption("夜间");
        case ReadingTheme::kEyeCare:
            return Caption("护眼");
        case ReadingTheme::kParchment:
            return Caption("羊皮纸");
        case ReadingTheme::kDefault:
            break;
    }
    return Caption("默认");
}

ReadingLook ReadReadingLook(LibraryStore& store) {
    ReadingLook look;
    if (const std::optional<std::string> name = store.Setting(kThemeSetting)) {
        // Matches by index, so kThemeNames must list the themes in the same order as
        // kReadingThemes; an unknown name leaves the default.
        for (size_t i = 0; i < std::size(kThemeNames); ++i) {
            if (*name == kThemeNames[i]) {
                look.theme = kReadingThemes[i];
            }
        }
    }
    look.margin = Number(store, kMarginSetting).value_or(look.margin);
    look.lineLength = Number(store, kLineLengthSetting).value_or(look.lineLength);
    // For example, a stored "150" becomes 1.5.
    if (const std::optional<int> hundredths = Number(store, kLineSpacingSetting)) {
        look.lineSpacing = static_cast<double>(*hundredths) / kSpacingHundredths;
    }
    look.paragraphSpacing = Number(store, kParagraphSpacingSetting).value_or(look.paragraphSpacing);
    if (const std::optional<std::string> family = store.Setting(kFontSetting)) {
        look.fontFamily = QString::fromStdString(*family);
    }
    // A missing or unparsable size gives none rather than a default number.
    look.typeSize = Number(store, kTypeSizeSetting);
    return Bounded(look);
}

void RememberReadingLook(StoreWorker* library, const ReadingLook& look, LibraryWriteFailed failed) {
    // Each value is its own posted write, and each one gets a copy of failed.
    const auto remember = [&](const char* key, std::string value) {
        RememberSetting(library, key, std::move(value), failed);
    };
    // Indexes the names by the enum's value, which relies on the enum's order matching
    // kThemeNames.
    remember(kThemeSetting, std::string(kThemeNames[static_cast<size_t>(look.theme)]));
    remember(kMarginSetting, std::to_string(look.margin));
    remember(kLineLengthSetting, std::to_string(look.lineLength));
    // Rounds to the nearest hundredth, so 1.25 is stored as "125" and 1.333 as "133".
    remember(kLineSpacingSetting,
             std::to_string(std::lround(look.lineSpacing * kSpacingHundredths)));
    remember(kParagraphSpacingSetting, std::to_string(look.paragraphSpacing));
    // The family's name as UTF-8: a name of the font system, not a text of the books.
    remember(kFontSetting, look.fontFamily.toStdString());
    // Without a size nothing is written, so a size stored earlier stays and is read back next
    // time.
    if (look.typeSize) {
        remember(kTypeSizeSetting, std::to_string(*look.typeSize));
    }
}

}  // namespace moying
