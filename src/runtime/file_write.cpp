#include "runtime/file_write.h"

#include <QSaveFile>

#include "runtime/qt_text.h"

namespace moying {

bool WriteBytesToFile(const Text& path, std::string_view bytes) {
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace moying
