// Writing a whole file.
#pragma once

#include <QString>
#include <memory>
#include <string_view>

class QSaveFile;

namespace moying {

// Writes bytes as the whole content of the file at path, replacing it. The file appears only
// complete: on failure an earlier file of that name stays as it was. Answers false on failure,
// with the system's reason in error when it is given. Any thread.
bool WriteBytesToFile(const QString& path, std::string_view bytes, QString* error = nullptr);

// A file written piece by piece, so that its content is never held whole: it appears at its
// path, complete, only when committed; dropped uncommitted, it leaves nothing behind and an
// earlier file of that name as it was. Any thread, one at a time.
class FileDraft {
public:
    explicit FileDraft(const QString& path);
    ~FileDraft();
    FileDraft(const FileDraft&) = delete;
    FileDraft& operator=(const FileDraft&) = delete;

    // Once a write failed, the rest is not written and Commit says why.
    void Append(std::string_view bytes);
    // False on failure (now or in any earlier write), with the system's reason in error when it
    // is given. Once only.
    bool Commit(QString* error = nullptr);

private:
    std::unique_ptr<QSaveFile> file_;
    bool failed_ = false;
    QString error_;
};

}  // namespace moying
