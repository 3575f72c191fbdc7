#include "runtime/desktop.h"

#include <QDir>
#include <QStandardPaths>

#include "runtime/qt_text.h"

namespace moying {

Text DesktopDirectory() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty()) {
        path = QDir::homePath();
    }
    return ToText(QDir::cleanPath(path));
}

}  // namespace moying
