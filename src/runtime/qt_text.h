// The one crossing between the program's text (GBK, GB18030 beyond it) and Qt's strings, used
// where a control is read or written. Neither way loses a character: what GBK lacks crosses
// as GB18030, a character beyond the basic plane as a surrogate pair.
#pragma once

#include <QString>
#include <string_view>

#include "text/text.h"

namespace moying {

// The text up to its first zero byte, as a Qt string.
QString ToQString(const Text& text);

// A lone surrogate in text becomes "?".
Text ToText(const QString& text);

// A caption written in the program's source (UTF-8), as the controls show it.
QString Caption(std::string_view utf8);

}  // namespace moying
