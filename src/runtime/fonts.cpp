/*
 * Builds the program's Chinese sans fonts from a fixed list of families, which Qt tries in order
 * for each glyph. Sizes are given in pixels, or converted to points through the primary screen's
 * vertical logical DPI.
 */
#include "runtime/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace moying {
namespace {

QStringList SansFamilies() {
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
            QStringLiteral("WenQuanYi Micro Hei")};
}

QFont CjkFamilies(int weight) {
    QFont font;
    font.setFamilies(SansFamilies());
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

double VerticalDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, or with a non-positive DPI, 96 is used, so the conversion never divides by
    // zero.
    return screen != nullptr && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY()
                                                                  : 96.0;
}

}  // namespace

QFont CjkFont(int pixelHeight, int weight) {
    QFont font = CjkFamilies(weight);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont CjkPointFont(int pixelHeight, int weight) {
    QFont font = CjkFamilies(weight);
    // For example, 19 pixels at 96 dpi gives 19 × 72 / 96 = 14.25 points.
    font.setPointSizeF(pixelHeight * 72.0 / VerticalDotsPerInch());
    return font;
}

QStringList ChineseFontFamilies() {
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    // The sort ignores case, so lower-case family names are mixed in among the others instead of
    // coming after all the upper-case ones.
    families.sort(Qt::CaseInsensitive);
    return families;
}

QFont WithFamily(QFont font, const QString& family) {
    QStringList families = SansFamilies();
    if (!family.isEmpty()) {
        // The chosen family is tried first, and the sans list fills in the glyphs it lacks.
        families.prepend(family);
    }
    font.setFamilies(families);
    return font;
}

}  // namespace moying
