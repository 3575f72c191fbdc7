#include "runtime/file_write.h"

#include <QSaveFile>

namespace moying {

bool WriteBytesToFile(const QString& path, std::string_view bytes, QString* error) {
    QSaveFile file(path);
    const auto failed = [&] {
        if (error != nullptr) {
            *error = file.errorString();
        }
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return failed();
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.commit()) {
        return failed();
    }
    return true;
}

}  // namespace moying
