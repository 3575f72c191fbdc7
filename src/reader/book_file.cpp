#include "reader/book_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "runtime/file_write.h"

namespace moying {
namespace {

// NAME_MAX of the file systems a desktop lives on.
constexpr qsizetype kMaxNameBytes = 255;
// QSaveFile and libzip replace an existing file through a temporary one beside it, named like
// the file with ".XXXXXX" appended; that name must fit as well, or every save after the first
// fails.
constexpr qsizetype kReplaceSuffixBytes = 7;

bool RefusedInFileName(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
           c.isSurrogate() || QStringView(u"/\\:*?\"<>|").contains(c);
}

}  // namespace

QString BookFileName(const QString& title, const QString& extension) {
    const qsizetype budget = kMaxNameBytes - kReplaceSuffixBytes - extension.toUtf8().size();
    QString name;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // A character outside the basic plane is a surrogate pair: kept or dropped whole.
        const qsizetype units = title[i].isHighSurrogate() && i + 1 < title.size() ? 2 : 1;
        const QStringView character = QStringView(title).mid(i, units);
        const qsizetype size = character.toUtf8().size();
        if (bytes + size > budget) {
            break;
        }
        bytes += size;
        name += units == 1 && RefusedInFileName(character[0]) ? QStringView(u"_") : character;
        i += units - 1;
    }
    if (name.isEmpty()) {
        name = QStringLiteral("_");
    } else if (name.front() == u'.') {
        name[0] = u'_';
    }
    return name + extension;
}

QString BookFilePath(const QString& desktop, const QString& title, const QString& extension) {
    return QDir(desktop).filePath(BookFileName(title, extension));
}

bool MakeBookDirectory(const QString& path, QString* error) {
    const std::filesystem::path directory =
        QFile::encodeName(QFileInfo(path).absolutePath()).toStdString();
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (made) {
        if (error != nullptr) {
            *error = QString::fromLocal8Bit(made.message());
        }
        return false;
    }
    return true;
}

bool SaveBook(const QString& path, std::string_view bytes, QString* error) {
    return MakeBookDirectory(path, error) && WriteBytesToFile(path, bytes, error);
}

}  // namespace moying
