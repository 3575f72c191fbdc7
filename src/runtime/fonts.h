// The Chinese sans font that stands in for 微软雅黑 on this desktop.
#pragma once

#include <QFont>

namespace moying {

// The font with the given character height in pixels and weight (400 normal, 700 bold).
QFont CjkFont(int pixelHeight, int weight = 400);

}  // namespace moying
