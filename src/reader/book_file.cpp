#include "reader/book_file.h"

#include <QDir>
#include <QFileInfo>

#include "runtime/file_write.h"

namespace moying {
namespace {

constexpr qsizetype kMaxNameBytes = 255;

bool RefusedInFileName(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
           c.isSurrogate() || QStringView(u"/\\:*?\"<>|").contains(c);
}

}  // namespace

QString BookFileName(const QString& title) {
    static const QString extension = QStringLiteral(".txt");
    const qsizetype budget = kMaxNameBytes - extension.size();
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

QString BookFilePath(const QString& desktop, const QString& title) {
    return QDir(desktop).filePath(BookFileName(title));
}

bool SaveBook(const QString& path, std::string_view bytes) {
    return QDir().mkpath(QFileInfo(path).absolutePath()) && WriteBytesToFile(path, bytes);
}

}  // namespace moying
