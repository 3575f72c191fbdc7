#include "app/search_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <algorithm>
#include <string_view>
#include <utility>

#include "app/book_search.h"
#include "app/bookshelf.h"
#include "app/search_state.h"
#include "app/title_suggestions.h"
#include "reader/reader_window.h"
#include "runtime/edit_box.h"
#include "runtime/qt_text.h"
#include "state/globals.h"
#include "text/code_page.h"

namespace moying {
namespace {

// The controls below are placed in the client area.
constexpr WindowForm kForm{50, 50, 759, 623};
constexpr int kClientWidth = kForm.ClientSize().width();
constexpr int kClientHeight = kForm.ClientSize().height();

constexpr QRect kSiteListPlace(666, 8, 80, 20);
constexpr QRect kStatusBarPlace(0, 563, 734, 20);
constexpr QRect kSearchButtonPlace(208, 4, 80, 26);
// Beside the Search button, in its size.
constexpr QRect kShelfButtonPlace(288, 4, 80, 26);
constexpr QRect kKeywordBoxPlace(8, 5, 200, 24);
constexpr QRect kSuggestionListPlace(8, 28, 200, 132);
constexpr QRect kResultListPlace(8, 34, 736, 533);

std::vector<ListColumn> ResultColumns() {
    return {
        {Utf8ToGbk("序"), 35},        {Utf8ToGbk("书名"), 180},     {Utf8ToGbk("地址"), 0},
        {Utf8ToGbk("作者"), 100},     {Utf8ToGbk("最新章节"), 150}, {Utf8ToGbk("最新章节地址"), 0},
        {Utf8ToGbk("更新时间"), 100}, {Utf8ToGbk("字数"), 50},      {Utf8ToGbk("状态"), 75},
    };
}

// The shelf's columns take the result list's width without the hidden ones.
std::vector<ListColumn> ShelfColumns() {
    return {
        {Utf8ToGbk("书名"), 170},     {Utf8ToGbk("作者"), 90},   {Utf8ToGbk("读到"), 150},
        {Utf8ToGbk("最新章节"), 150}, {Utf8ToGbk("已缓存"), 60}, {Utf8ToGbk("上次阅读"), 110},
    };
}

}  // namespace

SearchWindow::SearchWindow(SiteAddresses sites, StoreWorker* library)
    : sites_(std::move(sites)), library_(library) {
    setWindowTitle(Caption("墨萤小说阅读器 测试版"));
    PlaceWindow(kForm);
    CreateControls();
    WireEvents();

    siteList_->setCurrentIndex(RememberedSite(!sites_.sourceSite2.empty()) - 1);
    SourceSiteBase.Set(ChosenSiteBase());
    reader_ = std::make_unique<ReaderWindow>(this, library_);
    StartShowShelf(*this, ShelfShowing::kAtStart);
}

SearchWindow::~SearchWindow() {
    // The controls still signal (losing the focus, for one) while the base class destroys them;
    // none of that may reach the handlers of this half-destroyed window.
    for (QObject* child : children()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

void SearchWindow::CreateControls() {
    // Created in the order of the window's form, which is also the order of the focus chain.
    siteList_ = new QComboBox(this);
    siteList_->setObjectName(QStringLiteral("组合框1"));
    siteList_->setGeometry(kSiteListPlace);
    siteList_->addItem(Caption("资源站1"));
    if (!sites_.sourceSite2.empty()) {
        siteList_->addItem(Caption("资源站2"));
    }
    siteList_->setCurrentIndex(0);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("状态条1"));

    searchButton_ = new QPushButton(Caption("搜索"), this);
    searchButton_->setObjectName(QStringLiteral("按钮1"));
    searchButton_->setGeometry(kSearchButtonPlace);
    searchButton_->setAutoDefault(false);
    searchButton_->setDefault(false);

    shelfButton_ = new QPushButton(Caption("书架"), this);
    shelfButton_->setObjectName(QStringLiteral("按钮2"));
    shelfButton_->setGeometry(kShelfButtonPlace);
    shelfButton_->setAutoDefault(false);
    shelfButton_->setDefault(false);

    keywordBox_ = new EditBox(this);
    keywordBox_->setObjectName(QStringLiteral("编辑框1"));
    keywordBox_->setGeometry(kKeywordBoxPlace);

    suggestionList_ = new QListWidget(this);
    suggestionList_->setObjectName(QStringLiteral("列表框1"));
    suggestionList_->setGeometry(kSuggestionListPlace);
    suggestionList_->hide();
    keywordBox_->installEventFilter(this);
    suggestionList_->installEventFilter(this);

    resultList_ = new ListView(this);
    resultList_->setObjectName(QStringLiteral("超级列表框1"));
    resultList_->SetColumns(ResultColumns());
    resultList_->setContextMenuPolicy(Qt::CustomContextMenu);
    resultList_->installEventFilter(this);

    PlaceResizableControls();
    // The suggestion list lies over the top of the result list.
    suggestionList_->raise();
}

void SearchWindow::WireEvents() {
    connect(keywordBox_, &EditBox::gotFocus, this, [this] {
        searchButton_->setDefault(true);
        if (!quietKeywordFocus_) {
            StartFetchSuggestions(*this);
        }
    });
    connect(keywordBox_, &EditBox::lostFocus, this, [this] { searchButton_->setDefault(false); });
    // textEdited fires for the user's changes only, not for the program's own writes.
    connect(keywordBox_, &QLineEdit::textEdited, this, [this] { StartFetchSuggestions(*this); });
    // Only the user's choice copies a title: a click, Enter, or moving through the list with the
    // keys. The current row alone is no choice, as the list takes one whenever it gets the focus.
    connect(suggestionList_, &QListWidget::itemSelectionChanged, this,
            [this] { CopySuggestion(suggestionList_->selectedItems().value(0)); });
    connect(suggestionList_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { CopySuggestion(item); });
    connect(suggestionList_, &QListWidget::itemActivated, this,
            [this](const QListWidgetItem* item) { CopySuggestion(item); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { StartSearchBooks(*this); });
    connect(shelfButton_, &QPushButton::clicked, this, [this] {
        CloseSuggestions();
        StartShowShelf(*this, ShelfShowing::kAsked);
    });
    connect(resultList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OfferShelfMenu(at); });
    connect(resultList_, &ListView::gotFocus, this, [this] { CloseSuggestions(); });
    connect(resultList_, &ListView::listDoubleClicked, this, [this] { OpenSelectedBook(*this); });
    connect(resultList_, &ListView::enterPressed, this, [this] { OpenSelectedBook(*this); });
    connect(siteList_, &QComboBox::activated, this, [this] { ChooseSite(); });
}

void SearchWindow::CopySuggestion(const QListWidgetItem* item) {
    if (item != nullptr) {
        // A write by the program: it starts no request and leaves the list as it is.
        keywordBox_->setText(item->text());
    }
}

Text SearchWindow::KeywordText() const {
    Q_ASSERT(IsGuiThread());
    return ToText(keywordBox_->text());
}

void SearchWindow::FocusKeyword() {
    Q_ASSERT(IsGuiThread());
    // The focus comes back to where the user was; that asks for no suggestions, which could
    // open the list that was just closed. Focus events arrive within setFocus.
    quietKeywordFocus_ = true;
    keywordBox_->setFocus(Qt::OtherFocusReason);
    quietKeywordFocus_ = false;
}

Text SearchWindow::ChosenSiteBase() const {
    Q_ASSERT(IsGuiThread());
    return siteList_->currentIndex() == 1 ? sites_.sourceSite2 : sites_.sourceSite1;
}

Text SearchWindow::ChosenSiteName() const {
    Q_ASSERT(IsGuiThread());
    return ToText(siteList_->currentText());
}

void SearchWindow::ShowSearchBusy(const Text& keyword) {
    Q_ASSERT(IsGuiThread());
    searchBusy_ = true;
    statusBar_->showMessage(Caption("正在搜索 ") + ToQString(keyword));
    // On the list alone, not the whole program: the window stays usable meanwhile.
    resultList_->setCursor(Qt::BusyCursor);
}

void SearchWindow::EndSearchBusy(const Text& message) {
    Q_ASSERT(IsGuiThread());
    searchBusy_ = false;
    resultList_->unsetCursor();
    ShowStatus(message);
}

void SearchWindow::ShowStatus(const Text& message) {
    Q_ASSERT(IsGuiThread());
    statusBar_->showMessage(ToQString(message));
}

Text SearchWindow::StatusText() const {
    Q_ASSERT(IsGuiThread());
    return ToText(statusBar_->currentMessage());
}

void SearchWindow::OfferSuggestions(const std::vector<Text>& titles) {
    Q_ASSERT(IsGuiThread());
    // The program's own changes are no choice of the user.
    const QSignalBlocker blocker(suggestionList_);
    suggestionList_->clear();
    if (titles.empty()) {
        suggestionList_->hide();
        return;
    }
    suggestionList_->show();
    for (const Text& title : titles) {
        suggestionList_->addItem(ToQString(title));
    }
}

std::vector<Text> SearchWindow::OfferedSuggestions() const {
    Q_ASSERT(IsGuiThread());
    std::vector<Text> titles;
    for (int i = 0; i < suggestionList_->count(); ++i) {
        titles.push_back(ToText(suggestionList_->item(i)->text()));
    }
    return titles;
}

void SearchWindow::HideSuggestions() {
    Q_ASSERT(IsGuiThread());
    suggestionList_->hide();
}

void SearchWindow::CloseSuggestions() {
    HideSuggestions();
    // A reply still on its way would open the list again under the user's hands.
    suggestionRequests_.Start();
}

void SearchWindow::ClearResults(const Text& siteName) {
    Q_ASSERT(IsGuiThread());
    resultList_->DeleteAllRows();
    if (showingShelf_) {
        showingShelf_ = false;
        shelf_.clear();
        resultList_->SetColumns(ResultColumns());
    }
    resultsSiteName_ = siteName;
}

void SearchWindow::AppendResults(std::vector<ListRow> rows) {
    Q_ASSERT(IsGuiThread());
    resultList_->AppendRows(std::move(rows));
}

int SearchWindow::SelectedResultRow() const {
    Q_ASSERT(IsGuiThread());
    return resultList_->SelectedRow();
}

Text SearchWindow::ResultCell(int row, int column) const {
    Q_ASSERT(IsGuiThread());
    return resultList_->CellText(row, column);
}

void SearchWindow::ShowShelf(std::vector<ShelfBook> books, std::vector<ListRow> rows) {
    Q_ASSERT(IsGuiThread());
    resultList_->DeleteAllRows();
    if (!showingShelf_) {
        resultList_->SetColumns(ShelfColumns());
    }
    showingShelf_ = true;
    shelf_ = std::move(books);
    resultList_->AppendRows(std::move(rows));
    statusBar_->showMessage(Caption("书架：") + QString::number(shelf_.size()) + Caption(" 本"));
}

const ShelfBook* SearchWindow::ShelfBookAt(int row) const {
    Q_ASSERT(IsGuiThread());
    if (!showingShelf_ || row < 0 || static_cast<size_t>(row) >= shelf_.size()) {
        return nullptr;
    }
    return &shelf_[static_cast<size_t>(row)];
}

void SearchWindow::OfferShelfMenu(const QPoint& at) {
    const int row = resultList_->indexAt(at).row();
    if (ShelfBookAt(row) == nullptr) {
        return;
    }
    resultList_->SelectRow(row);
    // Shown without waiting for it: the GUI thread runs no nested event loop.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(Caption("移出书架")), &QAction::triggered, this,
            [this] { AskRemoveSelectedBook(*this); });
    menu->popup(resultList_->viewport()->mapToGlobal(at));
}

void SearchWindow::ChooseSite() {
    const int index = siteList_->currentIndex();
    if (index != 0 && index != 1) {
        return;
    }
    SourceSiteBase.Set(ChosenSiteBase());
    if (!RememberSite(index + 1)) {
        statusBar_->showMessage(Caption("无法记住所选的站点：") + SearchStateFile());
    }
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->modifiers() == Qt::NoModifier || press->modifiers() == Qt::KeypadModifier) {
            if ((watched == keywordBox_ && KeywordBoxKey(press->key())) ||
                (watched == suggestionList_ && SuggestionListKey(press->key()))) {
                return true;
            }
            if (watched == resultList_ && press->key() == Qt::Key_Delete && showingShelf_) {
                AskRemoveSelectedBook(*this);
                return true;
            }
        }
    }
    return Window::eventFilter(watched, event);
}

bool SearchWindow::KeywordBoxKey(int key) {
    if (!suggestionList_->isVisible()) {
        return false;
    }
    switch (key) {
        case Qt::Key_Down:
            if (suggestionList_->count() == 0) {
                return false;
            }
            // Made current before the list takes the focus, so that the first title is chosen
            // (and copied) rather than merely marked.
            suggestionList_->setCurrentRow(std::max(0, suggestionList_->currentRow()));
            suggestionList_->setFocus(Qt::TabFocusReason);
            return true;
        case Qt::Key_Escape:
            CloseSuggestions();
            return true;
        default:
            return false;
    }
}

bool SearchWindow::SuggestionListKey(int key) {
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            break;
        default:
            return false;
    }
    if (key != Qt::Key_Escape) {
        CopySuggestion(suggestionList_->currentItem());
    }
    // The focus goes back before the list hides, which would pass it on down the form.
    FocusKeyword();
    if (key == Qt::Key_Escape) {
        CloseSuggestions();
    } else {
        StartSearchBooks(*this);
    }
    return true;
}

void SearchWindow::PlaceResizableControls() {
    // The result list takes any room beyond the default size; the status bar stays at the foot.
    const int extraWidth = width() - kClientWidth;
    const int extraHeight = height() - kClientHeight;
    // In a window narrower than the form, the site list keeps its distance to the right edge.
    siteList_->move(kSiteListPlace.x() + std::min(0, extraWidth), kSiteListPlace.y());
    resultList_->setGeometry(kResultListPlace.x(), kResultListPlace.y(),
                             std::max(0, kResultListPlace.width() + extraWidth),
                             std::max(0, kResultListPlace.height() + extraHeight));
    statusBar_->setGeometry(kStatusBarPlace.x(), kStatusBarPlace.y() + extraHeight,
                            std::max(0, kStatusBarPlace.width() + extraWidth),
                            kStatusBarPlace.height());
}

void SearchWindow::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    PlaceResizableControls();
}

void SearchWindow::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    if (showingShelf_ && !IsSearchBusy() && !event->spontaneous()) {
        StartShowShelf(*this, ShelfShowing::kAsked);
    }
}

void SearchWindow::closeEvent(QCloseEvent* event) {
    reader_.reset();
    event->accept();
    emit closed();
}

}  // namespace moying
