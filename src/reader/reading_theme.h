// The colours of the reading themes: the page the text is read on, and the rest of the windows.
#pragma once

#include <QColor>
#include <QPalette>

#include "reader/reading_look.h"

namespace moying {

struct PageColours {
    QColor page;
    QColor ink;
};

PageColours PageColoursOf(ReadingTheme theme);

// The palette of the windows around the page (the chapter list, the title, the status bar,
// the buttons, the search window): base for the default theme, which leaves them as they are.
QPalette ChromePalette(ReadingTheme theme, const QPalette& base);

}  // namespace moying
