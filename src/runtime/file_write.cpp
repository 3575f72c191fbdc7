/*
 * Writes files through QSaveFile, which only replaces the target on commit. FileDraft keeps the
 * first failure and its message, skips every later append, and Commit reports that failure.
 * WriteBytesToFile is a draft with a single append.
 */
#include "runtime/file_write.h"

#include <QSaveFile>

namespace moying {

bool WriteBytesToFile(const QString& path, std::string_view bytes, QString* error) {
    FileDraft file(path);
    file.Append(bytes);
    return file.Commit(error);
}

FileDraft::FileDraft(const QString& path) : file_(std::make_unique<QSaveFile>(path)) {
    if (!file_->open(QIODevice::WriteOnly)) {
        failed_ = true;
        error_ = file_->errorString();
    }
}

// An uncommitted QSaveFile drops what was written.
FileDraft::~FileDraft() = default;

void FileDraft::Append(std::string_view bytes) {
    if (failed_) {
        return;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file_->write(bytes.data(), size) != size) {
        failed_ = true;
        error_ = file_->errorString();
    }
}

bool FileDraft::Commit(QString* error) {
    // A failed commit supplies the reason only when no earlier write had already stored the first
    // one.
    if (!failed_ && file_->commit()) {
        return true;
    }
    if (!failed_) {
        failed_ = true;
        error_ = file_->errorString();
    }
    // After any failure the temporary is discarded, so nothing is left at the path.
    file_->cancelWriting();
    if (error != nullptr) {
        *error = error_;
    }
    return false;
}

}  // namespace moying
