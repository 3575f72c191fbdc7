// A reader with a library whose books are packed as EPUB files.
#pragma once

#include <QAction>
#include <QMenu>
#include <thread>

#include "reader/pack_format.h"
#include "reader/reader_library_fixture.h"
#include "runtime/split_button.h"

namespace moying::test {

class PackEpubTest : public ReaderLibraryTest {
protected:
    // Looks the split button up by its object name "按钮2"; FormatChoice then searches that button's
    // drop-down menu.
    SplitButton* PackButton() const { return Control<SplitButton>("按钮2"); }
    // Format actions are named "打包格式 " plus their caption, e.g. "打包格式 EPUB"; the result is null
    // when no action has that name.
    QAction* FormatChoice(const char* captionUtf8) const {
        return PackButton()->DropDown()->findChild<QAction*>(QStringLiteral("打包格式 ") +
                                                             QString::fromUtf8(captionUtf8));
    }
    // Asks the library from a separate thread and joins it, as Cached does; the result stays kText
    // only until the thread assigns it.
    PackFormat StoredFormat() {
        PackFormat format = PackFormat::kText;
        std::thread([&] {
            format = *library->Ask([](LibraryStore& store) { return ReadPackFormat(store); });
        }).join();
        return format;
    }
    void Pack() {
        Button("打包")->click();
        // Packing all chapters may take long, so the wait allows 110000 ms; on timeout the test
        // fails and Pack returns before Settle.
        ASSERT_TRUE(WaitUntil([&] { return !reader->IsPacking(); }, 110000));
        Settle();
    }
    // For "斗破苍穹" this gives the desktop directory path ending in "/斗破苍穹.epub".
    QString EpubPath(const char* titleUtf8) const {
        return QDir(desktop).filePath(QString::fromUtf8(titleUtf8) + QStringLiteral(".epub"));
    }
};

}  // namespace moying::test
