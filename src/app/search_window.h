// The start-up window: the keyword box with its title suggestions, the site list and the list
// of books found. It owns the reader window.
#pragma once

#include <memory>
#include <vector>

#include "app/site_addresses.h"
#include "library/library_store.h"
#include "runtime/latest_request.h"
#include "runtime/list_view.h"
#include "runtime/window.h"
#include "text/text.h"

class QComboBox;
class QEvent;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QStatusBar;

namespace moying {

class EditBox;
class ReaderWindow;
class StoreWorker;

class SearchWindow : public Window {
    Q_OBJECT

public:
    // The window's creation: offers source site 2 when sites has one, chooses the site
    // remembered from the last run, sets SourceSiteBase to it and creates the reader window,
    // hidden. library (none: the run has no library) outlives both windows.
    explicit SearchWindow(SiteAddresses sites, StoreWorker* library = nullptr);
    ~SearchWindow() override;

    const SiteAddresses& Sites() const { return sites_; }
    // nullptr once this window has closed.
    ReaderWindow* Reader() const { return reader_.get(); }
    // nullptr when the run has no library.
    StoreWorker* Library() const { return library_; }

    LatestRequest& SuggestionRequests() { return suggestionRequests_; }
    LatestRequest& SearchRequests() { return searchRequests_; }

    // What the work behind the window's events asks of it; GUI thread only.

    Text KeywordText() const;
    // Gives the keyword box the focus back without asking for suggestions.
    void FocusKeyword();

    // The source site chosen in the site list: its base address and its name, as the list
    // shows it ("资源站1", "资源站2").
    Text ChosenSiteBase() const;
    Text ChosenSiteName() const;

    // The search for keyword waits on the network: the status bar says so and the result list
    // shows the busy cursor, without blocking any input.
    void ShowSearchBusy(const Text& keyword);
    // The search has ended: the busy cursor goes, and the status bar shows message (empty:
    // nothing).
    void EndSearchBusy(const Text& message = {});
    bool IsSearchBusy() const { return searchBusy_; }
    void ShowStatus(const Text& message);
    // What the status bar shows now.
    Text StatusText() const;

    // Replaces the titles on offer; the suggestion list shows when there are any and hides
    // otherwise. The user's choice alone copies a title into the keyword box, not this.
    void OfferSuggestions(const std::vector<Text>& titles);
    std::vector<Text> OfferedSuggestions() const;
    void HideSuggestions();
    // The user's closing of the list (a search, Escape, the result list taking the focus): the
    // replies of suggestion requests still on their way are dropped too.
    void CloseSuggestions();

    // Empties the result list and scrolls it back to the top, for rows from the site named
    // siteName; the list takes the result columns again if it showed the shelf.
    void ClearResults(const Text& siteName);
    // The name of the site whose books the result list holds.
    const Text& ResultsSiteName() const { return resultsSiteName_; }
    void AppendResults(std::vector<ListRow> rows);
    // -1 when no row is selected.
    int SelectedResultRow() const;
    // Empty for a cell outside the list.
    Text ResultCell(int row, int column) const;

    // Lists the shelf in the result list, with its own columns (书名, 作者, 读到, 最新章节,
    // 已缓存, 上次阅读); rows holds the cells of books, book by book. The status bar gives the
    // count. Shown until a search fills the list.
    void ShowShelf(std::vector<ShelfBook> books, std::vector<ListRow> rows);
    bool IsShowingShelf() const { return showingShelf_; }
    // The book of a shelf row; nullptr for a row outside the shelf or while results show.
    const ShelfBook* ShelfBookAt(int row) const;

signals:
    // The window has accepted a close request and its reader window is gone.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Back from the reader, a shelf on show is read again: the place reached has changed.
    void showEvent(QShowEvent* event) override;
    // The keys of the keyword box, the suggestion list and the result list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void WireEvents();
    void PlaceResizableControls();
    void ChooseSite();
    void CopySuggestion(const QListWidgetItem* item);
    bool KeywordBoxKey(int key);
    bool SuggestionListKey(int key);
    // The menu of a shelf row, at a point of the result list's viewport.
    void OfferShelfMenu(const QPoint& at);

    SiteAddresses sites_;
    StoreWorker* library_ = nullptr;
    // Owned by this window as their Qt parent.
    QComboBox* siteList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* shelfButton_ = nullptr;
    EditBox* keywordBox_ = nullptr;
    QListWidget* suggestionList_ = nullptr;
    ListView* resultList_ = nullptr;
    // Destroyed first when the window closes.
    std::unique_ptr<ReaderWindow> reader_;
    LatestRequest suggestionRequests_;
    LatestRequest searchRequests_;
    Text resultsSiteName_;
    bool showingShelf_ = false;
    std::vector<ShelfBook> shelf_;  // the books of the rows while the shelf shows
    bool searchBusy_ = false;
    // Set while FocusKeyword gives the focus back.
    bool quietKeywordFocus_ = false;
};

}  // namespace moying
