// The Chinese sans font that stands in for 微软雅黑 on this desktop.
#pragma once

#include <QFont>

namespace moying {

// The font with the given character height in pixels and weight (400 normal, 700 bold).
QFont CjkFont(int pixelHeight, int weight = 400);

// The same font sized in points, so that its size can be stepped point by point: the height
// converted with the screen's vertical resolution (14 points for 19 pixels at 96 dpi).
QFont CjkPointFont(int pixelHeight, int weight = 400);

}  // namespace moying
