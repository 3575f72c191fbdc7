#include "reader/navigation.h"

#include "reader/chapter_order.h"
#include "reader/chapter_text.h"
#include "reader/reader_window.h"
#include "runtime/message_box.h"
#include "text/code_page.h"
#include "text/text_primitives.h"

namespace moying {
namespace {

// Moves one row towards higher row indexes (down) or lower ones; at the edge shows message.
// The label is compared as text, as it is kept.
void MoveRow(ReaderWindow& reader, bool down, const Text& message) {
    const Text current = reader.CurrentRowText();
    const Text edge = down ? DecimalText(reader.ChapterCount() - 1) : Text("0");
    if (current == edge) {
        OpenMessageBox(message, MessageIcon::kWarning, NoticeTitle());
        return;
    }
    const auto row = static_cast<int>(DecimalValue(current) + (down ? 1 : -1));
    reader.SetCurrentRow(row);
    StartLoadChapterText(reader);
    reader.SelectChapterRow(row);
}

// True while row 0 holds chapter 1, so that the next chapter is the row below.
bool InChapterOrder(const ReaderWindow& reader) {
    return reader.OrderCaption() == OrderCaptionFor("1");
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
    MoveRow(reader, InChapterOrder(reader), NoNextChapterMessage());
}

void PreviousChapter(ReaderWindow& reader) {
    MoveRow(reader, !InChapterOrder(reader), NoPreviousChapterMessage());
}

}  // namespace moying
