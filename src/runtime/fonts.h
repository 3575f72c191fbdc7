// The Chinese sans font that stands in for 微软雅黑 on this desktop.
#pragma once

#include <QFont>
#include <QStringList>

namespace moying {

// The font with the given character height in pixels and weight (400 normal, 700 bold).
QFont CjkFont(int pixelHeight, int weight = 400);

// The same font sized in points, so that its size can be stepped point by point: the height
// converted with the screen's vertical resolution (14 points for 19 pixels at 96 dpi).
QFont CjkPointFont(int pixelHeight, int weight = 400);

// The installed families that have Chinese glyphs, sorted.
QStringList ChineseFontFamilies();

// font in family first, the program's Chinese sans standing in for what it lacks; an empty
// family gives the Chinese sans alone.
QFont WithFamily(QFont font, const QString& family);

}  // namespace moying
