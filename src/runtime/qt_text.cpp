/*
 * Converts between GBK Text and QString through the UTF-16 helpers of the code-page module.
 */
#include "runtime/qt_text.h"

#include <cstring>
#include <string_view>

#include "text/code_page.h"

namespace moying {

QString ToQString(const Text& text) {
    // strlen stops at the first zero byte, so later bytes never reach Qt.
    const std::string_view bytes(text.c_str(), std::strlen(text.c_str()));
    return QString::fromStdU16String(GbkToU16(bytes));
}

Text ToText(const QString& text) {
    return U16ToGbk(text.toStdU16String());
}

QString Caption(std::string_view utf8) {
    return ToQString(Utf8ToGbk(utf8));
}

}  // namespace moying
