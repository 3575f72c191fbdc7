// The start-up window: the keyword box with its title suggestions, the site list and the list
// of books found. It owns the reader window.
#pragma once

#include <memory>

#include "app/site_addresses.h"
#include "runtime/latest_request.h"
#include "runtime/window.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace moying {

class EditBox;
class ListView;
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

    // The controls, for the work that the window's events start. GUI thread only.
    QComboBox* SiteList() const { return siteList_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QPushButton* SearchButton() const { return searchButton_; }
    EditBox* KeywordBox() const { return keywordBox_; }
    QListWidget* SuggestionList() const { return suggestionList_; }
    ListView* ResultList() const { return resultList_; }

    LatestRequest& SuggestionRequests() { return suggestionRequests_; }
    LatestRequest& SearchRequests() { return searchRequests_; }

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
