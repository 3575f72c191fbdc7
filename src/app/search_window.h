// The start-up window: the keyword box with its title suggestions, the site list and the list
// of books found. It owns the reader window.
#pragma once

#include <memory>
#include <vector>

#include "app/site_addresses.h"
#include "runtime/latest_request.h"
#include "runtime/list_view.h"
#include "runtime/window.h"
#include "text/text.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;

namespace moying {

class EditBox;
class ReaderWindow;

class SearchWindow : public Window {
    Q_OBJECT

public:
    // The window's creation: sets SourceSiteBase and creates the reader window, hidden.
    explicit SearchWindow(SiteAddresses sites);
    ~SearchWindow() override;

    const SiteAddresses& Sites() const { return sites_; }
    // nullptr once this window has closed.
    ReaderWindow* Reader() const { return reader_.get(); }

    LatestRequest& SuggestionRequests() { return suggestionRequests_; }
    LatestRequest& SearchRequests() { return searchRequests_; }

    // What the work behind the window's events asks of it; GUI thread only.

    Text KeywordText() const;

    // Replaces the titles on offer; the suggestion list shows when there are any and hides
    // otherwise. The user's choice alone copies a title into the keyword box, not this.
    void OfferSuggestions(const std::vector<Text>& titles);
    std::vector<Text> OfferedSuggestions() const;
    void HideSuggestions();

    // Empties the result list and scrolls it back to the top.
    void ClearResults();
    void AppendResults(std::vector<ListRow> rows);
    // -1 when no row is selected.
    int SelectedResultRow() const;
    // Empty for a cell outside the list.
    Text ResultCell(int row, int column) const;

signals:
    // The window has accepted a close request and its reader window is gone.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void WireEvents();
    void PlaceResizableControls();
    void ChooseSite();
    void CopySuggestion(const QListWidgetItem* item);

    SiteAddresses sites_;
    // Owned by this window as their Qt parent.
    QComboBox* siteList_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    EditBox* keywordBox_ = nullptr;
    QListWidget* suggestionList_ = nullptr;
    ListView* resultList_ = nullptr;
    // Destroyed first when the window closes.
    std::unique_ptr<ReaderWindow> reader_;
    LatestRequest suggestionRequests_;
    LatestRequest searchRequests_;
};

}  // namespace moying
