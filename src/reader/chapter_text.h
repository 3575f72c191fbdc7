// The text of one chapter: its page cut and cleaned into the text box, and the type size.
#pragma once

#include <QString>
#include <span>

#include "runtime/gui_ref.h"
#include "text/replace_many.h"
#include "text/text.h"

namespace moying {

class ReaderWindow;

struct ChapterRequest {
    GuiRef<ReaderWindow> reader;
    Text address;      // the chapter's page, resolved against its index page
    Text name;         // the chapter's name, shown with its text
    int number = 0;    // from ReaderWindow::ChapterLoads
    int chapter = -1;  // its index in chapter order
};

// The piece of text from position from that the text box takes in one step of the GUI thread
// (about 20 ms of laying out): never half a character, nor a CR without the LF after it.
QString TextPiece(const QString& text, qsizetype from);

// GUI thread: numbers a new chapter load for the reader's current chapter and starts
// LoadChapterText for it on a worker; with no current chapter, does nothing.
void StartLoadChapterText(ReaderWindow& reader);

// Worker: fetches the chapter page and shows its cleaned content with the chapter's name,
// unless a newer chapter load has started meanwhile.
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

// GUI thread: "A+" and "A-". The type size moves by delta points, never below 1 point.
void ChangeTypeSize(ReaderWindow& reader, int delta);

}  // namespace moying
