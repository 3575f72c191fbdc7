// Packing a book: every chapter of the list, in chapter order, into one GBK text file on the
// desktop. The work runs on a worker from its own copy of the book, so nothing the user does
// meanwhile changes the file.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "reader/book.h"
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
    GuiRef<ReaderWindow> reader;
    std::shared_ptr<const Book>
        book;         // the book on screen when packing began; its title names the file
    QString desktop;  // the directory the file goes to
    StoreWorker* library = nullptr;  // keeps every chapter packed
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

// Fetches, cuts and cleans every chapter in turn and joins the blocks: name, "\r\n\r\n", the
// cleaned content, "\r\n\r\n". A chapter that fails still gives its block, with no content.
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

// Worker: packs the job's chapters, showing each in the reader, and writes the file.
void RunPackBook(const PackJob& job);

}  // namespace moying
