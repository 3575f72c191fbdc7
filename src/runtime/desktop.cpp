/*
 * Resolves the desktop directory, or the home directory when the platform names none, normalised
 * by cleanPath.
 */
#include "runtime/desktop.h"

#include <QDir>
#include <QStandardPaths>

namespace moying {

QString DesktopDirectory() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty()) {
        path = QDir::homePath();
    }
    return QDir::cleanPath(path);
}

}  // namespace moying
