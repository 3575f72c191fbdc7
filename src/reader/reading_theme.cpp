/*
 * Maps each reading theme to the colours of its page and ink, and builds the palette of the
 * surrounding windows from them. PageColoursOf is the single source of page and ink. ChromePalette
 * builds on it: the night theme uses fixed greys, the light themes use shades of their own page,
 * and the default theme hands back the caller's base palette unchanged.
 */
#include "reader/reading_theme.h"

namespace moying {
namespace {

// The page and ink of each theme; the windows around it are made from the page's colour.
constexpr QColor kDefaultPage(233, 250, 255);
constexpr QColor kNightPage(24, 24, 27);
constexpr QColor kNightInk(190, 190, 190);
constexpr QColor kEyeCarePage(199, 237, 204);
constexpr QColor kEyeCareInk(28, 40, 28);
constexpr QColor kParchmentPage(244, 236, 216);
constexpr QColor kParchmentInk(64, 48, 32);

// QPalette(button, window) first derives every role from those two colours. The loop then sets the
// main roles alike in all three colour groups, so an inactive window looks the same as an active
// one. Only the disabled group gets the dimmer ink for its texts, while tooltip text always keeps
// the full ink.
QPalette Chrome(const QColor& window, const QColor& base, const QColor& button, const QColor& ink,
                const QColor& disabledInk) {
    QPalette palette(button, window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor& text = group == QPalette::Disabled ? disabledInk : ink;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, disabledInk);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, ink);
    }
    return palette;
}

}  // namespace

PageColours PageColoursOf(ReadingTheme theme) {
    switch (theme) {
        case ReadingTheme::kNight:
            return {kNightPage, kNightInk};
        case ReadingTheme::kEyeCare:
            return {kEyeCarePage, kEyeCareInk};
        case ReadingTheme::kParchment:
            return {kParchmentPage, kParchmentInk};
        case ReadingTheme::kDefault:
            break;
    }
    // kDefault breaks out of the switch so that it shares this return, and so does any value not
    // listed above.
    return {kDefaultPage, Qt::black};
}

QPalette ChromePalette(ReadingTheme theme, const QPalette& base) {
    const PageColours colours = PageColoursOf(theme);
    switch (theme) {
        case ReadingTheme::kNight:
            // The night greys sit a little above the page's (24, 24, 27): the list is at 28, the
            // window at 36 and the buttons at 52. The disabled text at 110 stays well below the
            // ink at 190.
            return Chrome(QColor(36, 36, 40), QColor(28, 28, 32), QColor(52, 52, 58), colours.ink,
                          QColor(110, 110, 110));
        // darker(108) divides the colour's value by 1.08, so the parchment page at 244 gives a
        // window near 226 and buttons near 218. lighter(250) multiplies the ink's value by 2.5, so
        // the parchment ink at 64 gives disabled text at 160.
        case ReadingTheme::kEyeCare:
        case ReadingTheme::kParchment:
            // Light themes: the list on the page's colour, the frame a shade darker.
            return Chrome(colours.page.darker(108), colours.page, colours.page.darker(112),
                          colours.ink, colours.ink.lighter(250));
        case ReadingTheme::kDefault:
            break;
    }
    // With the default theme the windows keep exactly the palette they were given.
    return base;
}

}  // namespace moying
