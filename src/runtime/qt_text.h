// The one crossing between the program's GBK text and Qt's strings, used where a control is
// read or written.
#pragma once

#include <QString>
#include <string_view>

#include "text/text.h"

namespace moying {

// The text up to its first zero byte, as a Qt string.
QString ToQString(const Text& text);

Text ToText(const QString& text);

// A caption written in the program's source (UTF-8), as the controls show it.
QString Caption(std::string_view utf8);

}  // namespace moying
