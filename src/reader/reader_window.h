// The reader window: one book at a time. Created hidden by its owner, the search window, and
// never destroyed before it. It holds its controls and the reader's state and offers the
// actions that the reader's work (chapter index, chapter text, navigation, packing) calls;
// all of them run on the GUI thread.
#pragma once

#include <QCursor>
#include <QString>
#include <vector>

#include "runtime/latest_request.h"
#include "runtime/list_view.h"
#include "runtime/window.h"
#include "text/text.h"

class QAbstractScrollArea;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace moying {

class StoreWorker;

// The reader's two kinds of load; each kind has its latest request and its busy state.
enum class ReaderLoad { kIndex, kChapter };

class ReaderWindow : public Window {
    Q_OBJECT

public:
    // library (none: the run has no library) outlives the window.
    explicit ReaderWindow(QWidget* owner, StoreWorker* library = nullptr);
    ~ReaderWindow() override;

    // Shows the window titled with the book's title. siteName (GBK, "资源站1") names the site the
    // book comes from in what the reader says of failed loads.
    void ShowBook(const Text& title, const Text& siteName = {});
    const Text& SiteName() const { return siteName_; }
    // nullptr when the run has no library.
    StoreWorker* Library() const { return library_; }
    // The title of the book shown, as the window carries it.
    QString BookTitle() const;

    // The chapter list: "序" (number), "章节名" (name), "地址" (the link as written).
    // Empties the list; its links are read relative to indexAddress from now on.
    void ClearChapters(const Text& indexAddress);
    void AppendChapters(std::vector<ListRow> rows);
    int ChapterCount() const;
    // Column 0, 1 and 2 of row; empty for a row outside the list.
    Text ChapterNumber(int row) const;
    Text ChapterName(int row) const;
    Text ChapterLink(int row) const;
    // The address to fetch the chapter of row from: its link read relative to the index page.
    Text ChapterAddress(int row) const;
    int SelectedChapterRow() const;
    // Selects the row without scrolling the list.
    void SelectChapterRow(int row);
    // Reverses the list by chapter number (the column sort of the list) and flips the
    // direction flag; the order button follows the new order.
    void SortChapterList();

    // The current row index, kept as decimal text in the hidden row-index label.
    Text CurrentRowText() const;
    void SetCurrentRow(int row);
    // The order button's caption: "倒序" while row 0 holds chapter 1, "正序" otherwise.
    Text OrderCaption() const;

    // The chapter whose text is shown, by its "序" cell; forgotten when another book's chapters
    // are listed.
    void MarkChapterShown(const Text& chapterNumber);
    // Makes the row of the chapter shown current and selected again, if it is listed.
    void ReturnToShownChapter();

    // The chapter shown: its name above, its text in the text box.
    void ShowChapter(const Text& name, const QString& text);
    // Appends to the chapter shown; false, doing nothing, once the box shows something else.
    bool AppendChapterText(const QString& text);
    QString ChapterText() const;
    // Type size of the text box in points.
    int TypeSize() const;
    void SetTypeSize(int points);

    // Packing: the text box shows the growing book until a chapter is shown.
    void BeginPacking(int chapters);
    void ShowPackedChapters(const QString& blocks, const Text& lastName, int done);
    void EndPacking(const QString& status);
    bool IsPacking() const { return packing_; }

    LatestRequest& Loads(ReaderLoad load) { return Of(load).requests; }
    LatestRequest& IndexLoads() { return Loads(ReaderLoad::kIndex); }
    LatestRequest& ChapterLoads() { return Loads(ReaderLoad::kChapter); }

    // A load is under way: the status bar says status and the busy cursor shows over the
    // chapter list (index) or the text box (chapter), without blocking any input.
    void BeginLoad(ReaderLoad load, const QString& status);
    // The load of that kind ends: the cursor returns; the status bar says status, or, given
    // none, drops the load's own text if it still shows. Called for the latest load only.
    void EndLoad(ReaderLoad load, const QString& status = {});
    // What the status bar says.
    QString StatusText() const;

protected:
    // The close box only hides the reader and brings its owner back.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void WireEvents();
    void PlaceResizableControls();
    void ReturnToOwner();
    void SetStatus(const QString& text);
    void AppendToTextBox(const QString& text);
    // Scrolls the text box for a reading key; false for any other key.
    bool ScrollTextFor(const QKeyEvent& key);

    struct LoadState {
        LatestRequest requests;
        QAbstractScrollArea* shows = nullptr;  // where the busy cursor shows
        bool busy = false;
        bool viewportHadCursor = false;
        QCursor viewportCursor;
        QString status;
    };
    LoadState& Of(ReaderLoad load) { return loads_[load == ReaderLoad::kIndex ? 0 : 1]; }
    const LoadState& Of(ReaderLoad load) const {
        return loads_[load == ReaderLoad::kIndex ? 0 : 1];
    }

    // Owned by this window as their Qt parent.
    QPushButton* orderButton_ = nullptr;
    QPushButton* packButton_ = nullptr;
    QPushButton* cacheButton_ = nullptr;
    ListView* chapterList_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* rowIndexLabel_ = nullptr;
    QPushButton* smallerButton_ = nullptr;
    QPushButton* largerButton_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* packProgress_ = nullptr;

    StoreWorker* library_ = nullptr;
    // Direction of the last column sort; the first sort of a run is ascending.
    bool sortAscending_ = false;
    Text siteName_;
    Text shownChapterNumber_;
    // The index page the listed chapters came from.
    Text indexAddress_;
    bool packing_ = false;
    bool textBoxShowsPack_ = false;
    LoadState loads_[2];
};

}  // namespace moying
