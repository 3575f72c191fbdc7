// Moving from chapter to chapter in chapter order, whichever way the list is shown.
#pragma once

#include "text/text.h"

namespace moying {

class ReaderWindow;

// GUI thread: "下一章" and "上一章". Each moves the current chapter one on or back and loads it;
// at either end of the book (at once, for a book with no chapters) a notice says there is
// nothing further.
void NextChapter(ReaderWindow& reader);
void PreviousChapter(ReaderWindow& reader);
// Paging back past the top of a chapter: "上一章", the chapter then shown scrolled to its end,
// where the reading goes on.
void PreviousChapterFromItsEnd(ReaderWindow& reader);

// "后面没有了、请等待更新哦~" and "已经是第一张了~", shown under "温馨提示".
const Text& NoNextChapterMessage();
const Text& NoPreviousChapterMessage();
const Text& NoticeTitle();

}  // namespace moying
