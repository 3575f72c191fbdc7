#include "runtime/fonts.h"

#include <QStringList>

namespace moying {

QFont CjkFont(int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("Noto Sans CJK"),
                                 QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace moying
