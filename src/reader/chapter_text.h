// The text of one chapter: its page cut and cleaned into the text box, and the type size.
#pragma once

#include <QString>
#include <memory>
#include <span>

#include "runtime/gui_ref.h"
#include "text/replace_many.h"
#include "text/text.h"

namespace moying {

class DownloadEngine;
class ReaderWindow;
class StoreWorker;

struct ChapterRequest {
    GuiRef<ReaderWindow> reader;
    Text address;      // the chapter's page, resolved against its index page
    Text name;         // the chapter's name, shown with its text
    int number = 0;    // from ReaderWindow::ChapterLoads
    int chapter = -1;  // its index in chapter order
    StoreWorker* library = nullptr;
    Text indexAddress;      // the book's, by which the library knows it
    Text link;              // the chapter's link as written, by which the cache knows it
    bool fromSite = false;  // fetched again even when the cache has it
    // What fetches the page, a person waiting for it (ReaderWindow::ChapterEngine).
    std::shared_ptr<DownloadEngine> engine;
};

// The piece of text from position from that the text box takes in one step of the GUI thread
// (about 20 ms of laying out): never half a character, nor a CR without the LF after it.
QString TextPiece(const QString& text, qsizetype from);

// GUI thread: numbers a new chapter load for the reader's current chapter and starts
// LoadChapterText for it on a worker; with no current chapter, does nothing.
void StartLoadChapterText(ReaderWindow& reader, bool fromSite = false);

// Worker: shows the chapter's cleaned content with its name, unless a newer chapter load has
// started meanwhile: from the chapter cache when it holds the chapter, else from its page, which
// the cache then keeps.
void LoadChapterText(const ChapterRequest& request);

// The chapter's content in its page: after the first "<div id="content">" up to the next
// "</div>"; empty when either is missing.
Text CutChapterContent(const Text& page);

// The five replacements that turn a chapter's markup into lines of text.
std::span<const Replacement> ChapterCleanup();

// CutChapterContent with ChapterCleanup applied.
Text ChapterTextOf(const Text& page);

// GUI thread: the chapter list was double-clicked (or Enter pressed on it). Loads the
// selected chapter, if a row is selected.
void OpenSelectedChapter(ReaderWindow& reader);

// GUI thread: F5 and "刷新本章". Loads the chapter shown (or, with none shown, the current one)
// from its site again.
void RefreshChapter(ReaderWindow& reader);

// GUI thread: "A+" and "A-". The type size moves by delta points, never below 1 point.
void ChangeTypeSize(ReaderWindow& reader, int delta);

}  // namespace moying
