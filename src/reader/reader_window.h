// The reader window: one book at a time. Created hidden by its owner, the search window, and
// never destroyed before it. It holds its controls and the reader's state and offers the
// actions that the reader's work (chapter index, chapter text, navigation, packing) calls;
// all of them run on the GUI thread.
#pragma once

#include <QCursor>
#include <QString>
#include <memory>
#include <optional>

#include "reader/book.h"
#include "reader/pack_format.h"
#include "reader/reading_look.h"
#include "reader/reading_place_keeper.h"
#include "runtime/latest_request.h"
#include "runtime/list_view.h"
#include "runtime/window.h"
#include "text/text.h"
#include "web/download_policy.h"

class QAbstractScrollArea;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace moying {

class ChaptersAhead;
class DownloadEngine;
class LookPanel;
class ReadingTextBox;
class SplitButton;
class StoreWorker;

// The reader's two kinds of load; each kind has its latest request and its busy state.
enum class ReaderLoad { kIndex, kChapter };

// How a list of the book's chapters is taken (see SetBookChapters).
enum class ChapterListing { kOpen, kUpdate };

class ReaderWindow : public Window {
    Q_OBJECT

public:
    // library (none: the run has no library) outlives the window.
    explicit ReaderWindow(QWidget* owner, StoreWorker* library = nullptr);
    ~ReaderWindow() override;

    // Opens a book: the window shows, titled with title, and the book on screen becomes one of
    // that title with no chapters yet. What belonged to the book shown before goes: its list,
    // chapter, status text, and any load of it still on its way; a resume place given for another
    // book is forgotten. A packing of it goes on and still says when it is done. siteName (GBK,
    // "资源站1") names the site the book comes from in what the reader says of failed loads.
    void ShowBook(const Text& title, const Text& siteName = {});
    // The book's chapters have come. kOpen replaces the book on screen, lists it in chapter
    // order and opens the chapter to resume at (SetResumePlace), or else chapter 1. kUpdate takes
    // the site's list of the book on screen (one opened from the shelf): the order, the chapter
    // current and the chapter shown stay, found by their links. A long list goes in over several
    // GUI steps: BeginBookChapters replaces the book, AppendChapterRows adds the rows
    // (ChapterRows, made on any thread) in chapter order, EndBookChapters turns the list to the
    // order wanted, selects the current chapter and, for kOpen, loads it.
    void SetBookChapters(Book book, ChapterListing how = ChapterListing::kOpen);
    void BeginBookChapters(Book book, ChapterListing how);
    void AppendChapterRows(std::vector<ListRow> rows);
    void EndBookChapters();
    static std::vector<ListRow> ChapterRows(const Book& book);
    // Never null; replaced whole, never changed in place, so a copy can be kept on any thread.
    std::shared_ptr<const Book> BookOnScreen() const { return book_; }
    int ChapterCount() const { return static_cast<int>(book_->chapters.size()); }
    const Text& SiteName() const { return book_->siteName; }
    // nullptr when the run has no library.
    StoreWorker* Library() const { return library_; }
    // The title of the book shown, as the window carries it.
    QString BookTitle() const;

    // Where to go on reading the book whose chapters come next: the chapter with that link is
    // opened in place of chapter 1 and, once shown, scrolled so that the line holding character
    // offset of its text is the first in sight. Used once; given after ShowBook, which forgets it.
    void SetResumePlace(Text chapterLink, qint64 offset);

    // The current chapter, an index in chapter order; -1 for none.
    int CurrentChapter() const { return currentChapter_; }
    void SetCurrentChapter(int chapter);
    // The chapter of the selected row; -1 when none is selected.
    int SelectedChapter() const;
    // Selects the chapter's row without scrolling the list.
    void SelectChapter(int chapter);
    // Whether the list shows the last chapter on top.
    bool IsReversed() const { return listing_ ? wantReversed_ : reversed_; }
    // Shows the list in that order; the current and the selected chapter stay as they are.
    void ShowReversed(bool reversed);

    // The chapter whose text is shown; forgotten when another book is shown.
    void MarkChapterShown(int chapter);
    // Makes the chapter shown current and selected again, if there is one.
    void ReturnToShownChapter();
    // Saves the place read now in the library, if it moved since it was last saved.
    void SaveReadingPlace();
    // The chapter whose text is shown; -1 for none.
    int ShownChapter() const { return shownChapter_; }
    // The text of chapter has been shown in full: a resume place waiting for it scrolls there.
    void FinishChapterShown(int chapter);
    // The chapter about to be loaded is scrolled to its end once shown in full, in place of a
    // resume place (paging back past a chapter's top goes on at the end of the one before).
    void ScrollToEndOnceShown(int chapter);

    // The character offset in the text box of the first line in sight, and scrolling so that
    // the line holding offset is the first in sight.
    qint64 FirstVisibleOffset() const;
    void ScrollToOffset(qint64 offset);

    // The chapter shown: its name above, its text in the text box.
    void ShowChapter(const Text& name, const QString& text);
    // Appends to the chapter shown; false, doing nothing, once the box shows something else.
    bool AppendChapterText(const QString& text);
    QString ChapterText() const;
    // Type size of the text box in points.
    int TypeSize() const;
    void SetTypeSize(int points);
    // How the page looks (ReadingLook); a look given is brought into its limits and shown at
    // once, the type size only when it has one.
    const ReadingLook& Look() const { return look_; }
    void SetLook(const ReadingLook& look);
    // The settings panel (设置), shown beside the reader.
    void OpenLookPanel();

    // Packing: once the chapters are all there, the text box shows the growing book until a
    // chapter is shown.
    void BeginPacking(int chapters);
    void ShowPackedChapters(const QString& blocks, const Text& lastName, int done);
    void EndPacking(const QString& status);
    bool IsPacking() const { return packing_; }
    // What "打包" writes; the arrow on the button shows the choice, the library keeps it
    // (ChoosePackFormat).
    void SetPackFormat(PackFormat format);
    PackFormat PackFormatInUse() const { return packFormat_; }

    // "全部缓存": the progress bar counts the chapters downloaded (ShowDownloadProgress, which
    // packing uses while it downloads as well); 打包 and 全部缓存 wait.
    void BeginCaching(int chapters);
    void ShowDownloadProgress(const QString& status, int done);
    void EndCaching(const QString& status);
    bool IsCaching() const { return caching_; }

    // How the reader's downloads treat a site (from the settings file): taken by the jobs
    // started later.
    void SetDownloadPolicy(const DownloadPolicy& policy);
    const DownloadPolicy& DownloadPolicyInUse() const { return policy_; }
    // The engine chapter pages are fetched through: a whole-book download's while it lends its
    // engine (so that a chapter wanted by both is fetched once), else the reader's own, made on
    // first use. The reader takes a lent engine back when the packing or caching ends.
    std::shared_ptr<DownloadEngine> ChapterEngine();
    void LendDownloadEngine(std::shared_ptr<DownloadEngine> engine);
    // The chapters being fetched ahead of the reading.
    const std::shared_ptr<ChaptersAhead>& FetchesAhead() const { return ahead_; }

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
    void ShowStatus(const QString& text);

signals:
    // GUI thread: the text of chapter (an index in chapter order) is shown in full.
    void chapterShown(int chapter);
    // The text box has been scrolled.
    void readingMoved();

protected:
    // The close box only hides the reader and brings its owner back.
    void closeEvent(QCloseEvent* event) override;
    // A hidden reader has its place saved at once.
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void WireEvents();
    void PlaceResizableControls();
    void ReturnToOwner();
    void ShowBookJobButtons();
    void OpenTextMenu(const QPoint& where);
    // Gives the page, the windows and the text box the look held.
    void ShowLook();
    // The place read now: the chapter shown and its first line in sight; nothing while no
    // chapter shows.
    std::optional<BookPlace> PlaceRead() const;
    void AppendToTextBox(const QString& text);
    // The list, the row-index label and the order button show the book, the order and the
    // current chapter.
    void ShowChapterList();
    void ShowCurrentRow();
    void ShowOrder();
    // Empties the text box and the title label; a packing of the book no longer shows there.
    void ClearChapterShown();
    // Scrolls the text box for a reading key, paging on to the next chapter past the end of
    // this one and back to the previous one past its top; false for any other key.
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
    SplitButton* packButton_ = nullptr;
    QActionGroup* packFormats_ = nullptr;
    QPushButton* cacheButton_ = nullptr;
    ListView* chapterList_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* rowIndexLabel_ = nullptr;
    QPushButton* smallerButton_ = nullptr;
    QPushButton* largerButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    ReadingTextBox* textBox_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* packProgress_ = nullptr;
    LookPanel* lookPanel_ = nullptr;  // made when first opened
    ReadingLook look_;
    // The theme the windows around the page were last given.
    ReadingTheme chromeTheme_ = ReadingTheme::kDefault;

    StoreWorker* library_ = nullptr;
    std::unique_ptr<ReadingPlaceKeeper> placeKeeper_;
    std::shared_ptr<const Book> book_;
    int currentChapter_ = -1;
    int shownChapter_ = -1;
    bool reversed_ = false;
    // While a list goes in: how it is taken, the order wanted once it is in, and the chapter to
    // open then (-1: none).
    std::optional<ChapterListing> listing_;
    bool wantReversed_ = false;
    int openWhenListed_ = -1;
    // Where the book whose chapters come next is to be opened.
    struct ResumePlace {
        Text chapterLink;
        qint64 offset = 0;
    };
    std::optional<ResumePlace> resumePlace_;
    // The chapter opened from the resume place, or paged back to, and where its text is to be
    // scrolled once shown (the largest offset: its end).
    int resumeChapter_ = -1;
    qint64 resumeOffset_ = 0;
    bool packing_ = false;
    bool caching_ = false;
    PackFormat packFormat_ = PackFormat::kText;
    DownloadPolicy policy_;
    std::shared_ptr<DownloadEngine> ownEngine_;
    std::shared_ptr<DownloadEngine> lentEngine_;
    std::shared_ptr<ChaptersAhead> ahead_;
    bool textBoxShowsPack_ = false;
    bool packWantsBox_ = false;
    LoadState loads_[2];
};

}  // namespace moying
