#include "reader/navigation.h"

#include "reader/chapter_text.h"
#include "reader/reader_window.h"
#include "runtime/message_box.h"
#include "text/code_page.h"

namespace moying {
namespace {

// Moves to the chapter step chapters on from the current one (in chapter order, whatever order
// the list is shown in) and loads it; past either end of the book, or with no chapters at all,
// shows message instead and changes nothing. atEnd: the chapter is scrolled to its end once
// shown.
void Move(ReaderWindow& reader, int step, const Text& message, bool atEnd = false) {
    const int current = reader.CurrentChapter();
    // With no chapter current, "下一章" starts the book and "上一章" has nowhere to go.
    const int chapter = current < 0 && step > 0 ? 0 : current + step;
    if (chapter < 0 || chapter >= reader.ChapterCount()) {
        OpenMessageBox(message, MessageIcon::kWarning, NoticeTitle());
        return;
    }
    reader.SetCurrentChapter(chapter);
    if (atEnd) {
        reader.ScrollToEndOnceShown(chapter);
    }
    StartLoadChapterText(reader);
    reader.SelectChapter(chapter);
}

}  // namespace

const Text& NoNextChapterMessage() {
    static const Text message = Utf8ToGbk("后面没有了、请等待更新哦~");
    return message;
}

const Text& NoPreviousChapterMessage() {
    static const Text message = Utf8ToGbk("已经是第一张了~");
    return message;
}

const Text& NoticeTitle() {
    static const Text title = Utf8ToGbk("温馨提示");
    return title;
}

void NextChapter(ReaderWindow& reader) {
    Move(reader, 1, NoNextChapterMessage());
}

void PreviousChapter(ReaderWindow& reader) {
    Move(reader, -1, NoPreviousChapterMessage());
}

void PreviousChapterFromItsEnd(ReaderWindow& reader) {
    Move(reader, -1, NoPreviousChapterMessage(), /*atEnd=*/true);
}

}  // namespace moying
