// The one crossing between the program's GBK text and Qt's strings, used where a control is
// read or written.
#pragma once

#include <QString>

#include "text/text.h"

namespace moying {

// The text up to its first zero byte, as a Qt string.
QString ToQString(const Text& text);

Text ToText(const QString& text);

}  // namespace moying
