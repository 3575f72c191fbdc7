// Packing a book: every chapter of the list, in chapter order, into one GBK text file or an EPUB
// book on the desktop. The work runs on a worker from its own copy of the book, so nothing the user
// does meanwhile changes the file. The chapters the cache lacks are downloaded first, several at a
// time; the file is then written from the cache, and only when every chapter is there, unless
// the person chooses to save the book with the missing chapters marked.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "reader/book.h"
#include "reader/book_download.h"
#include "reader/pack_format.h"
#include "runtime/gui_ref.h"
#include "text/text.h"

namespace moying {

class ReaderWindow;
class StoreWorker;

struct PackChapter {
    Text name;
    Text address;  // resolved against the index page
    Text link;     // as the index page wrote it: the chapter cache knows the chapter by it
};

struct PackJob {
    BookDownload download;  // of the book on screen when packing began; its title names the file
    QString desktop;        // the directory the file goes to
    PackFormat format = PackFormat::kText;
};

struct PackedBook {
    Text bytes;      // one block per chapter
    int failed = 0;  // chapters whose page or content could not be had
    bool stopped = false;
};

// Called after each chapter with its block and the number of chapters done; answers false to
// stop packing.
using PackProgress = std::function<bool(const PackChapter& chapter, const Text& block, int done)>;

// Called with the cleaned content of each chapter that had any.
using PackKeep = std::function<void(const PackChapter& chapter, const Text& content)>;

// The block of one chapter in a packed book: name, "\r\n\r\n", the cleaned content,
// "\r\n\r\n".
Text PackedBlock(const Text& name, const Text& content);

// What stands in a packed book in place of a chapter's content that could not be had.
const Text& MissingChapterMark();

// Fetches, cuts and cleans every chapter in turn, one after another, and joins their blocks. A
// chapter that fails still gives its block, with no content.
PackedBook PackChapters(const std::vector<PackChapter>& chapters, const PackProgress& progress,
                        const PackKeep& keep = {});

// GUI thread: "打包". Puts the list in chapter order, then packs the book on screen on a worker
// while the windows stay usable; "打包" is disabled until it ends. A book without chapters is
// not packed: the status bar says "没有可打包的章节".
void PackBook(ReaderWindow& reader);
// The same with routine run on the worker in place of RunPackBook (for tests of a worker that
// fails).
using PackRoutine = std::function<void(const PackJob&)>;
void PackBook(ReaderWindow& reader, PackRoutine routine);

// Worker: downloads the chapters the cache lacks, then packs the job's chapters from it, showing
// each in the reader, and writes the file in the job's format; with chapters missing, writes
// nothing and asks the person whether to save the book all the same ("仍然保存").
void RunPackBook(const PackJob& job);

}  // namespace moying
