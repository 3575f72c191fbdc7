#include "reader/epub_file.h"

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "reader/book_file.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

// zlib's usual balance: the highest level, libzip's default, takes far longer for a few per cent.
constexpr zip_uint32_t kDeflateLevel = 6;

// The bytes of one entry, made when libzip first asks about the entry and dropped once libzip has
// written them. libzip asks each entry's size first (a size it knows keeps the entry free of
// zip64 fields) and reads the entries one after another, in the order they were added.
class MadeEntry {
public:
    using Make = std::function<std::optional<std::string>()>;

    MadeEntry(Make make, std::time_t mtime) : make_(std::move(make)), mtime_(mtime) {
        zip_error_init(&error_);
    }
    ~MadeEntry() { zip_error_fini(&error_); }
    MadeEntry(const MadeEntry&) = delete;
    MadeEntry& operator=(const MadeEntry&) = delete;

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<MadeEntry*>(state)->Handle(data, length, command);
    }

    // What Make threw, to be thrown again once libzip has let go.
    std::exception_ptr Thrown() const { return thrown_; }

private:
    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_STAT: {
                auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
                if (stat == nullptr || !EnsureMade()) {
                    return -1;
                }
                zip_stat_init(stat);
                stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                stat->size = *size_;
                stat->mtime = mtime_;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_OPEN:
                if (released_) {
                    // Made again, a chapter would be asked for out of order.
                    zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
                if (!EnsureMade()) {
                    return -1;
                }
                offset_ = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const size_t count =
                    static_cast<size_t>(std::min<zip_uint64_t>(length, bytes_.size() - offset_));
                std::memcpy(data, bytes_.data() + offset_, count);
                offset_ += count;
                return static_cast<zip_int64_t>(count);
            }
            case ZIP_SOURCE_CLOSE:
                // Swapped, not assigned: a string assigned an empty one keeps its buffer.
                std::string().swap(bytes_);
                released_ = true;
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    bool EnsureMade() {
        if (size_) {
            return true;
        }
        // Nothing may be thrown through libzip's C frames.
        try {
            std::optional<std::string> made = make_();
            if (!made) {
                zip_error_set(&error_, ZIP_ER_CANCELLED, 0);
                return false;
            }
            bytes_ = std::move(*made);
            size_ = bytes_.size();
            return true;
        } catch (...) {
            thrown_ = std::current_exception();
            zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
            return false;
        }
    }

    Make make_;
    std::time_t mtime_;
    std::string bytes_;
    std::optional<zip_uint64_t> size_;
    zip_uint64_t offset_ = 0;
    bool released_ = false;
    zip_error_t error_;
    std::exception_ptr thrown_;
};

// An archive not closed yet is discarded: its sources are freed and nothing is written.
struct DiscardArchive {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

QString ReasonOf(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return reason;
}

}  // namespace

bool WriteEpubFile(const QString& path, const Book& book, const EpubStamp& stamp,
                   const EpubChapterText& textOf, QString* error) {
    const auto failed = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (book.chapters.empty()) {
        return failed(Caption("书中没有章节"));
    }
    if (!MakeBookDirectory(path, error)) {
        return false;
    }
    // Declared before the archive, whose sources point into them, so that they outlive it.
    std::vector<std::unique_ptr<MadeEntry>> entries;
    int code = ZIP_ER_OK;
    std::unique_ptr<zip_t, DiscardArchive> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        return failed(ReasonOf(code));
    }
    const auto add = [&](const std::string& name, zip_source_t* source, zip_int32_t method) {
        if (source == nullptr) {
            return false;
        }
        const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        return zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method,
                                        method == ZIP_CM_STORE ? 0 : kDeflateLevel) == 0;
    };
    const std::time_t now = std::time(nullptr);
    const auto addMade = [&](std::string_view name, MadeEntry::Make make) {
        entries.push_back(std::make_unique<MadeEntry>(std::move(make), now));
        return add(std::string(name),
                   zip_source_function(archive.get(), &MadeEntry::Callback, entries.back().get()),
                   ZIP_CM_DEFLATE);
    };
    const std::string folder(kEpubFolder);
    bool added =
        add("mimetype",
            zip_source_buffer(archive.get(), kEpubMimeType.data(), kEpubMimeType.size(), 0),
            ZIP_CM_STORE) &&
        addMade(kEpubContainerPath, [] { return EpubContainer(); }) &&
        addMade(folder + std::string(kEpubPackageName), [&] { return EpubPackage(book, stamp); }) &&
        addMade(folder + std::string(kEpubNavigationName), [&] { return EpubNavigation(book); }) &&
        addMade(folder + std::string(kEpubNcxName), [&] { return EpubNcx(book, stamp); }) &&
        addMade(folder + std::string(kEpubStyleName), [] { return EpubStyleSheet(); });
    for (size_t i = 0; added && i < book.chapters.size(); ++i) {
        added = addMade(folder + EpubChapterName(i), [&, i]() -> std::optional<std::string> {
            const std::optional<Text> content = textOf(i);
            if (!content) {
                return std::nullopt;
            }
            return EpubChapter(book.chapters[i].name, *content, i);
        });
    }
    if (!added) {
        return failed(QString::fromLocal8Bit(zip_strerror(archive.get())));
    }
    if (zip_close(archive.get()) != 0) {
        const QString reason = QString::fromLocal8Bit(zip_strerror(archive.get()));
        // Discarding frees the sources; the temporary file went when the close failed.
        archive.reset();
        for (const auto& entry : entries) {
            if (entry->Thrown()) {
                std::rethrow_exception(entry->Thrown());
            }
        }
        return failed(reason);
    }
    // Closed: the archive is freed.
    static_cast<void>(archive.release());
    return true;
}

}  // namespace moying
