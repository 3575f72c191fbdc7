#include "reader/reader_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <limits>
#include <string_view>

#include "reader/cache_book.h"
#include "reader/chapter_order.h"
#include "reader/chapter_prefetch.h"
#include "reader/chapter_text.h"
#include "reader/line_breaks.h"
#include "reader/load_outcome.h"
#include "reader/look_panel.h"
#include "reader/navigation.h"
#include "reader/pack_book.h"
#include "reader/paging_keys.h"
#include "reader/reading_text_box.h"
#include "reader/reading_theme.h"
#include "runtime/fonts.h"
#include "runtime/gui_thread.h"
#include "runtime/qt_text.h"
#include "runtime/split_button.h"
#include "text/code_page.h"
#include "text/text_primitives.h"
#include "web/download_engine.h"

namespace moying {
namespace {

// The controls below are placed in the client area.
constexpr WindowForm kForm{50, 50, 912, 741};
constexpr int kClientWidth = kForm.ClientSize().width();
constexpr int kClientHeight = kForm.ClientSize().height();

constexpr QRect kOrderButtonPlace(2, 0, 68, 24);
constexpr QRect kPackButtonPlace(70, 0, 68, 24);
constexpr QRect kCacheButtonPlace(139, 0, 68, 24);
constexpr QRect kChapterListPlace(0, 25, 208, 664);
constexpr QRect kTitleLabelPlace(256, 2, 552, 40);
constexpr QRect kRowIndexLabelPlace(280, 16, 80, 24);
constexpr QRect kSmallerButtonPlace(822, 22, 39, 25);
constexpr QRect kLargerButtonPlace(861, 17, 45, 30);
// "设置" stands in the row of "A-" and "A+", at their left and of their size.
constexpr QRect kSettingsButtonPlace(783, 22, 39, 25);
constexpr QRect kTextBoxPlace(208, 47, 699, 608);
constexpr QRect kPreviousButtonPlace(256, 655, 184, 32);
constexpr QRect kBackButtonPlace(457, 655, 184, 32);
constexpr QRect kNextButtonPlace(657, 655, 184, 32);
constexpr QRect kStatusBarPlace(0, 690, 906, 20);

constexpr int kTextPixels = 19;
constexpr int kTitlePixels = 35;
constexpr int kSizeButtonPixels = 21;

std::vector<ListColumn> ChapterColumns() {
    return {{Utf8ToGbk("序"), 35}, {Utf8ToGbk("章节名"), 150}, {Utf8ToGbk("地址"), 0}};
}

template <typename Button = QPushButton>
Button* MakeButton(QWidget* parent, const char* name, std::string_view caption,
                   const QRect& place) {
    auto* button = new Button(Caption(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QRect Moved(const QRect& place, int dx, int dy) {
    return place.translated(dx, dy);
}

QRect Grown(const QRect& place, int dw, int dh) {
    return QRect(place.x(), place.y(), std::max(0, place.width() + dw),
                 std::max(0, place.height() + dh));
}

}  // namespace

ReaderWindow::ReaderWindow(QWidget* owner, StoreWorker* library)
    : Window(owner),
      library_(library),
      book_(std::make_shared<const Book>()),
      ahead_(std::make_shared<ChaptersAhead>()) {
    PlaceWindow(kForm);
    setWindowTitle(QString());
    CreateControls();
    WireEvents();
}

ReaderWindow::~ReaderWindow() {
    // The program ends with the reader: where the person was reading is kept first.
    SaveReadingPlace();
    // The controls still signal while the base class destroys them; none of that may reach
    // the handlers of this half-destroyed window.
    for (QObject* child : children()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

void ReaderWindow::CreateControls() {
    // Created in the order of the window's form, which is also the order of the focus chain.
    orderButton_ = MakeButton(this, "按钮1", "倒序", kOrderButtonPlace);
    // The format is chosen on the button itself: the row holds no room for another.
    packButton_ = MakeButton<SplitButton>(this, "按钮2", "打包", kPackButtonPlace);
    packFormats_ = new QActionGroup(packButton_);
    for (const PackFormat format : kPackFormats) {
        QAction* choice = packButton_->DropDown()->addAction(PackFormatCaption(format));
        choice->setObjectName(Caption("打包格式 ") + PackFormatCaption(format));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(format));
        packFormats_->addAction(choice);
    }
    cacheButton_ = MakeButton(this, "按钮3", "全部缓存", kCacheButtonPlace);

    chapterList_ = new ListView(this);
    chapterList_->setObjectName(QStringLiteral("超级列表框1"));
    chapterList_->SetColumns(ChapterColumns());

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("标签1"));
    titleLabel_->setFont(CjkFont(kTitlePixels, 700));

    rowIndexLabel_ = new QLabel(this);
    rowIndexLabel_->setObjectName(QStringLiteral("标签2"));
    rowIndexLabel_->setGeometry(kRowIndexLabelPlace);
    rowIndexLabel_->hide();

    smallerButton_ = MakeButton(this, "按钮5", "A-", kSmallerButtonPlace);
    smallerButton_->setFont(CjkFont(kSizeButtonPixels));
    largerButton_ = MakeButton(this, "按钮4", "A+", kLargerButtonPlace);
    largerButton_->setFont(CjkFont(kSizeButtonPixels));

    settingsButton_ = MakeButton(this, "设置按钮", "设置", kSettingsButtonPlace);

    // Its lines neither start with a closing mark nor end with an opening one.
    textBox_ = new ReadingTextBox(this);
    textBox_->setObjectName(QStringLiteral("编辑框1"));
    textBox_->setReadOnly(true);
    textBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textBox_->setFrameShape(QFrame::NoFrame);
    textBox_->setFont(CjkPointFont(kTextPixels));

    previousButton_ = MakeButton(this, "按钮7", "上一章", kPreviousButtonPlace);
    backButton_ = MakeButton(this, "按钮8", "返回主程序", kBackButtonPlace);
    nextButton_ = MakeButton(this, "按钮6", "下一章", kNextButtonPlace);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("状态条1"));
    statusBar_->setSizeGripEnabled(false);
    statusText_ = new QLabel(statusBar_);
    statusText_->setObjectName(QStringLiteral("状态文本"));
    statusBar_->addWidget(statusText_, 1);
    packProgress_ = new QProgressBar(statusBar_);
    packProgress_->setObjectName(QStringLiteral("打包进度"));
    packProgress_->setMaximumWidth(200);
    packProgress_->setFormat(QStringLiteral("%v/%m"));
    statusBar_->addPermanentWidget(packProgress_);
    packProgress_->hide();

    Of(ReaderLoad::kIndex).shows = chapterList_;
    Of(ReaderLoad::kChapter).shows = textBox_;

    PlaceResizableControls();
    ShowLook();
    SetPackFormat(packFormat_);
}

void ReaderWindow::WireEvents() {
    connect(orderButton_, &QPushButton::clicked, this, [this] { ToggleOrder(*this); });
    connect(packButton_, &QPushButton::clicked, this, [this] { PackBook(*this); });
    connect(packFormats_, &QActionGroup::triggered, this, [this](QAction* choice) {
        ChoosePackFormat(*this, static_cast<PackFormat>(choice->data().toInt()));
    });
    connect(cacheButton_, &QPushButton::clicked, this, [this] { CacheWholeBook(*this); });
    connect(this, &ReaderWindow::chapterShown, this,
            [this](int chapter) { PrefetchAfter(*this, chapter); });
    connect(chapterList_, &ListView::headerClicked, this,
            [this](int column) { OnChapterHeaderClicked(*this, column); });
    connect(chapterList_, &ListView::listDoubleClicked, this,
            [this] { OpenSelectedChapter(*this); });
    connect(chapterList_, &ListView::enterPressed, this, [this] { OpenSelectedChapter(*this); });
    connect(smallerButton_, &QPushButton::clicked, this, [this] { ChangeTypeSize(*this, -1); });
    connect(largerButton_, &QPushButton::clicked, this, [this] { ChangeTypeSize(*this, 1); });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { OpenLookPanel(); });
    connect(previousButton_, &QPushButton::clicked, this, [this] { PreviousChapter(*this); });
    connect(backButton_, &QPushButton::clicked, this, [this] { ReturnToOwner(); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { NextChapter(*this); });
    connect(textBox_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { emit readingMoved(); });

    // The place read goes to the library as the person reads.
    placeKeeper_ = std::make_unique<ReadingPlaceKeeper>(
        library_, [this] { return PlaceRead(); }, LibraryWriteReport(GuiRef<ReaderWindow>(*this)));
    connect(this, &ReaderWindow::readingMoved, this, [this] { placeKeeper_->Moved(); });
    connect(this, &ReaderWindow::chapterShown, this, [this] { placeKeeper_->Moved(); });

    // F5 and the text's context menu fetch the chapter shown from its site again.
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this,
            [this] { RefreshChapter(*this); });
    textBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(textBox_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& where) { OpenTextMenu(where); });

    // Keys a reader expects: Ctrl+Plus and Ctrl+Minus change the type size; Left and Right
    // turn the page, and the paging keys scroll the text, wherever the focus is but in the
    // chapter list, where they keep their meaning for the list.
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this] { ChangeTypeSize(*this, 1); });
    }
    connect(new QShortcut(QKeySequence::ZoomOut, this), &QShortcut::activated, this,
            [this] { ChangeTypeSize(*this, -1); });
    installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>()) {
        // A menu keeps its keys: Left and Right move through it.
        if (control != chapterList_ && !chapterList_->isAncestorOf(control) &&
            qobject_cast<QMenu*>(control) == nullptr) {
            control->installEventFilter(this);
        }
    }
}

bool ReaderWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key the chapter list leaves unused travels on to the window: it stays the list's.
    const QWidget* focus = focusWidget();
    const bool inList =
        focus != nullptr && (focus == chapterList_ || chapterList_->isAncestorOf(focus));
    if (event->type() == QEvent::KeyPress && !inList) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Left) {
                PreviousChapter(*this);
                return true;
            }
            if (key->key() == Qt::Key_Right) {
                NextChapter(*this);
                return true;
            }
        }
        if (ScrollTextFor(*key)) {
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

bool ReaderWindow::ScrollTextFor(const QKeyEvent& key) {
    const QAbstractSlider::SliderAction action = PagingActionFor(key);
    QScrollBar* bar = textBox_->verticalScrollBar();
    // The bar counts lines: a page is a screen less one line, so that the last line read
    // stays in sight.
    const int page = std::max(1, bar->pageStep() - 1);
    // A held key stops at the chapter's edge, and a key pressed while a chapter is on its way
    // waits for it: neither runs on through the book, nor piles up notices at its ends.
    const bool mayTurn = !key.isAutoRepeat() && !Of(ReaderLoad::kChapter).busy;
    switch (action) {
        case QAbstractSlider::SliderNoAction:
            return false;
        case QAbstractSlider::SliderPageStepAdd:
            if (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + page);
            } else if (mayTurn) {
                NextChapter(*this);
            }
            return true;
        case QAbstractSlider::SliderPageStepSub:
            if (bar->value() > bar->minimum()) {
                bar->setValue(bar->value() - page);
            } else if (mayTurn) {
                PreviousChapterFromItsEnd(*this);
            }
            return true;
        default:
            bar->triggerAction(action);
            return true;
    }
}

void ReaderWindow::PlaceResizableControls() {
    // The text box and the chapter list take any room beyond the default size; the controls
    // beneath and beside them keep their distance to the window's edges.
    const int dw = width() - kClientWidth;
    const int dh = height() - kClientHeight;
    chapterList_->setGeometry(Grown(kChapterListPlace, 0, dh));
    titleLabel_->setGeometry(Grown(kTitleLabelPlace, dw, 0));
    smallerButton_->setGeometry(Moved(kSmallerButtonPlace, dw, 0));
    largerButton_->setGeometry(Moved(kLargerButtonPlace, dw, 0));
    settingsButton_->setGeometry(Moved(kSettingsButtonPlace, dw, 0));
    textBox_->setGeometry(Grown(kTextBoxPlace, dw, dh));
    previousButton_->setGeometry(Moved(kPreviousButtonPlace, dw / 2, dh));
    backButton_->setGeometry(Moved(kBackButtonPlace, dw / 2, dh));
    nextButton_->setGeometry(Moved(kNextButtonPlace, dw / 2, dh));
    statusBar_->setGeometry(Grown(Moved(kStatusBarPlace, 0, dh), dw, 0));
}

void ReaderWindow::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    PlaceResizableControls();
}

void ReaderWindow::OpenTextMenu(const QPoint& where) {
    // Shown without waiting for it: the GUI thread runs no nested event loop.
    QMenu* menu = textBox_->createStandardContextMenu(where);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* refresh =
        menu->addAction(Caption("刷新本章"), this, [this] { RefreshChapter(*this); });
    refresh->setObjectName(QStringLiteral("刷新本章"));
    refresh->setShortcut(QKeySequence::Refresh);
    refresh->setEnabled(ChapterCount() > 0);
    menu->popup(textBox_->viewport()->mapToGlobal(where));
}

std::optional<BookPlace> ReaderWindow::PlaceRead() const {
    // While the chapter to resume at (or paged back to) comes to be scrolled to its line, its
    // top is not the place; once its load failed, the text still shown is.
    const bool scrollWaits = resumeChapter_ >= 0 && Of(ReaderLoad::kChapter).busy;
    if (shownChapter_ < 0 || shownChapter_ >= ChapterCount() || scrollWaits || textBoxShowsPack_) {
        return std::nullopt;
    }
    return BookPlace{
        book_->indexAddress,
        {book_->chapters[static_cast<size_t>(shownChapter_)].link, FirstVisibleOffset()}};
}

void ReaderWindow::SaveReadingPlace() {
    placeKeeper_->SaveNow();
}

void ReaderWindow::hideEvent(QHideEvent* event) {
    SaveReadingPlace();
    RememberSetting(library_, kReaderGeometrySetting, saveGeometry().toBase64().toStdString(),
                    LibraryWriteReport(GuiRef<ReaderWindow>(*this)));
    Window::hideEvent(event);
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (parentWidget() != nullptr) {
        parentWidget()->show();
    }
}

void ReaderWindow::ReturnToOwner() {
    if (parentWidget() != nullptr) {
        parentWidget()->show();
    }
    hide();
}

void ReaderWindow::ShowBook(const Text& title, const Text& siteName) {
    Q_ASSERT(IsGuiThread());
    // A place to resume at is given for the book being opened, after this.
    resumePlace_.reset();
    resumeChapter_ = -1;
    auto book = std::make_shared<Book>();
    book->title = title;
    book->siteName = siteName;
    book_ = std::move(book);
    currentChapter_ = -1;
    shownChapter_ = -1;
    reversed_ = false;
    listing_.reset();
    openWhenListed_ = -1;
    // Loads of the book shown before are overtaken: none of them lands under the new title.
    for (ReaderLoad load : {ReaderLoad::kIndex, ReaderLoad::kChapter}) {
        Loads(load).Start();
        EndLoad(load);
    }
    ShowChapterList();
    ClearChapterShown();
    ShowStatus({});
    setVisible(true);
    setWindowTitle(ToQString(title));
}

std::vector<ListRow> ReaderWindow::ChapterRows(const Book& book) {
    std::vector<ListRow> rows;
    rows.reserve(book.chapters.size());
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        const BookChapter& chapter = book.chapters[i];
        const Text cells[] = {DecimalText(static_cast<std::int64_t>(i) + 1), chapter.name,
                              chapter.link};
        rows.push_back(ToListRow(cells));
    }
    return rows;
}

void ReaderWindow::SetBookChapters(Book book, ChapterListing how) {
    std::vector<ListRow> rows = ChapterRows(book);
    BeginBookChapters(std::move(book), how);
    AppendChapterRows(std::move(rows));
    EndBookChapters();
}

void ReaderWindow::BeginBookChapters(Book book, ChapterListing how) {
    Q_ASSERT(IsGuiThread());
    const auto linkOf = [this](int chapter) {
        return chapter >= 0 && chapter < ChapterCount()
                   ? book_->chapters[static_cast<size_t>(chapter)].link
                   : Text();
    };
    book_ = std::make_shared<const Book>(std::move(book));
    listing_ = how;
    openWhenListed_ = -1;
    if (how == ChapterListing::kUpdate) {
        // The order shown comes back once the rows, which arrive in chapter order, are in.
        wantReversed_ = IsReversed();
        currentChapter_ = ChapterWithLink(*book_, linkOf(currentChapter_));
        shownChapter_ = ChapterWithLink(*book_, linkOf(shownChapter_));
        resumeChapter_ = ChapterWithLink(*book_, linkOf(resumeChapter_));
    } else {
        wantReversed_ = false;
        shownChapter_ = -1;
        currentChapter_ = -1;
        resumeChapter_ = -1;
        openWhenListed_ = book_->chapters.empty() ? -1 : 0;
        if (resumePlace_) {
            if (const int found = ChapterWithLink(*book_, resumePlace_->chapterLink); found >= 0) {
                openWhenListed_ = found;
                resumeChapter_ = found;
                resumeOffset_ = resumePlace_->offset;
            }
            resumePlace_.reset();
        }
    }
    reversed_ = false;
    ShowChapterList();
}

void ReaderWindow::AppendChapterRows(std::vector<ListRow> rows) {
    Q_ASSERT(IsGuiThread());
    chapterList_->AppendRows(std::move(rows));
}

void ReaderWindow::EndBookChapters() {
    Q_ASSERT(IsGuiThread());
    if (!listing_) {
        return;
    }
    listing_.reset();
    if (wantReversed_) {
        ShowReversed(true);
    }
    ShowOrder();
    if (openWhenListed_ >= 0) {
        SetCurrentChapter(openWhenListed_);
    }
    ShowCurrentRow();
    if (currentChapter_ >= 0) {
        SelectChapter(currentChapter_);
        // The chapter may stand far down the list.
        chapterList_->scrollTo(chapterList_->model()->index(
            RowOfChapter(currentChapter_, ChapterCount(), reversed_), 0));
    }
    if (openWhenListed_ >= 0) {
        openWhenListed_ = -1;
        StartLoadChapterText(*this);
    }
}

QString ReaderWindow::BookTitle() const {
    return windowTitle();
}

void ReaderWindow::SetResumePlace(Text chapterLink, qint64 offset) {
    Q_ASSERT(IsGuiThread());
    resumePlace_ = ResumePlace{std::move(chapterLink), offset};
}

void ReaderWindow::ShowChapterList() {
    // The rows come after this, in chapter order (AppendChapterRows).
    chapterList_->DeleteAllRows();
    ShowOrder();
    ShowCurrentRow();
}

void ReaderWindow::ShowOrder() {
    orderButton_->setText(ToQString(OrderCaptionFor(IsReversed())));
    chapterList_->SetHeaderImage(0, ChapterCount() == 0 ? HeaderImage::kNone
                                    : IsReversed()      ? HeaderImage::kDownTriangle
                                                        : HeaderImage::kUpTriangle);
}

void ReaderWindow::ShowCurrentRow() {
    rowIndexLabel_->setText(
        ToQString(DecimalText(RowOfChapter(currentChapter_, ChapterCount(), reversed_))));
}

void ReaderWindow::SetCurrentChapter(int chapter) {
    Q_ASSERT(IsGuiThread());
    currentChapter_ = chapter >= 0 && chapter < ChapterCount() ? chapter : -1;
    ShowCurrentRow();
}

int ReaderWindow::SelectedChapter() const {
    return ChapterOfRow(chapterList_->SelectedRow(), ChapterCount(), reversed_);
}

void ReaderWindow::SelectChapter(int chapter) {
    chapterList_->SelectRow(RowOfChapter(chapter, ChapterCount(), reversed_));
}

void ReaderWindow::ShowReversed(bool reversed) {
    Q_ASSERT(IsGuiThread());
    if (listing_) {
        // The rows still arriving come in chapter order: the list is turned once they are in.
        wantReversed_ = reversed;
        ShowOrder();
        return;
    }
    if (reversed == reversed_) {
        return;
    }
    reversed_ = reversed;
    // The sort carries the selection with its row.
    chapterList_->SortByColumnValue(0, !reversed_);
    ShowOrder();
    ShowCurrentRow();
}

void ReaderWindow::MarkChapterShown(int chapter) {
    Q_ASSERT(IsGuiThread());
    shownChapter_ = chapter;
}

void ReaderWindow::ReturnToShownChapter() {
    Q_ASSERT(IsGuiThread());
    if (shownChapter_ < 0) {
        return;
    }
    SetCurrentChapter(shownChapter_);
    SelectChapter(shownChapter_);
}

void ReaderWindow::FinishChapterShown(int chapter) {
    Q_ASSERT(IsGuiThread());
    if (resumeChapter_ >= 0) {
        // Only the chapter opened to resume at is scrolled, and only the first time it shows.
        if (chapter == resumeChapter_) {
            ScrollToOffset(resumeOffset_);
        }
        resumeChapter_ = -1;
    }
    emit chapterShown(chapter);
}

void ReaderWindow::ScrollToEndOnceShown(int chapter) {
    Q_ASSERT(IsGuiThread());
    resumeChapter_ = chapter;
    resumeOffset_ = std::numeric_limits<qint64>::max();
}

qint64 ReaderWindow::FirstVisibleOffset() const {
    // The text box scrolls by lines: its scroll value is the number of the top line, counted
    // over the lines the wrapped paragraphs take.
    const QTextDocument* document = textBox_->document();
    const int topLine = textBox_->verticalScrollBar()->value();
    const QTextBlock block = document->findBlockByLineNumber(topLine);
    if (!block.isValid()) {
        return 0;
    }
    const QTextLayout* layout = block.layout();
    const int line = topLine - block.firstLineNumber();
    if (layout == nullptr || line <= 0 || line >= layout->lineCount()) {
        return block.position();
    }
    return block.position() + layout->lineAt(line).textStart();
}

void ReaderWindow::ScrollToOffset(qint64 offset) {
    const QTextDocument* document = textBox_->document();
    const int position =
        static_cast<int>(std::clamp<qint64>(offset, 0, document->characterCount() - 1));
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid()) {
        return;
    }
    int line = block.firstLineNumber();
    if (const QTextLayout* layout = block.layout(); layout != nullptr && layout->lineCount() > 0) {
        line += std::max(0, layout->lineForTextPosition(position - block.position()).lineNumber());
    }
    textBox_->verticalScrollBar()->setValue(line);
}

void ReaderWindow::ShowChapter(const Text& name, const QString& text) {
    Q_ASSERT(IsGuiThread());
    textBoxShowsPack_ = false;
    packWantsBox_ = false;
    textBox_->setPlainText(text);
    titleLabel_->setText(ToQString(name));
}

void ReaderWindow::ClearChapterShown() {
    textBoxShowsPack_ = false;
    packWantsBox_ = false;
    textBox_->clear();
    titleLabel_->clear();
}

bool ReaderWindow::AppendChapterText(const QString& text) {
    Q_ASSERT(IsGuiThread());
    if (textBoxShowsPack_) {
        return false;
    }
    AppendToTextBox(text);
    return true;
}

QString ReaderWindow::ChapterText() const {
    return textBox_->toPlainText();
}

int ReaderWindow::TypeSize() const {
    return textBox_->font().pointSize();
}

void ReaderWindow::SetTypeSize(int points) {
    look_.typeSize = points;
    QFont font = textBox_->font();
    font.setPointSize(points);
    textBox_->setFont(font);
    if (lookPanel_ != nullptr) {
        lookPanel_->ShowLook(look_, TypeSize());
    }
}

void ReaderWindow::SetLook(const ReadingLook& look) {
    Q_ASSERT(IsGuiThread());
    look_ = Bounded(look);
    ShowLook();
}

void ReaderWindow::ShowLook() {
    const PageColours page = PageColoursOf(look_.theme);
    QPalette colours = textBox_->palette();
    colours.setColor(QPalette::Base, page.page);
    colours.setColor(QPalette::Text, page.ink);
    // The selection is not shown while the box has no focus.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, page.page);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, page.ink);
    textBox_->setPalette(colours);
    // The rest of the reader, and the search window it belongs to, take the theme's colours;
    // the default theme gives them back their own.
    if (look_.theme != chromeTheme_) {
        chromeTheme_ = look_.theme;
        const QPalette chrome = ChromePalette(look_.theme, QPalette());
        setPalette(chrome);
        if (parentWidget() != nullptr) {
            parentWidget()->setPalette(chrome);
        }
        if (lookPanel_ != nullptr) {
            lookPanel_->setPalette(chrome);
        }
    }

    QFont font = WithFamily(textBox_->font(), look_.fontFamily);
    if (look_.typeSize) {
        font.setPointSize(*look_.typeSize);
    }
    textBox_->setFont(font);
    textBox_->SetColumn(look_.margin, look_.lineLength);
    textBox_->SetSpacing(look_.lineSpacing, look_.paragraphSpacing);
    if (lookPanel_ != nullptr) {
        lookPanel_->ShowLook(look_, TypeSize());
    }
}

void ReaderWindow::OpenLookPanel() {
    if (lookPanel_ == nullptr) {
        lookPanel_ = new LookPanel(this);
        lookPanel_->setPalette(palette());
        lookPanel_->ShowLook(look_, TypeSize());
        connect(lookPanel_, &LookPanel::lookChosen, this,
                [this](const ReadingLook& look) { ChangeReadingLook(*this, look); });
        // Beside the reader's top right corner, where its button is.
        lookPanel_->adjustSize();
        lookPanel_->move(frameGeometry().topRight() - QPoint(lookPanel_->width(), -60));
    }
    lookPanel_->show();
    lookPanel_->raise();
    lookPanel_->activateWindow();
}

void ReaderWindow::BeginPacking(int chapters) {
    Q_ASSERT(IsGuiThread());
    packing_ = true;
    ShowBookJobButtons();
    // The chapter shown stays to be read while the chapters download; the book takes the box
    // over once it is put together, unless a chapter is shown meanwhile.
    packWantsBox_ = true;
    packProgress_->setRange(0, std::max(chapters, 1));
    packProgress_->setValue(0);
    packProgress_->show();
}

void ReaderWindow::ShowPackedChapters(const QString& blocks, const Text& lastName, int done) {
    Q_ASSERT(IsGuiThread());
    if (packWantsBox_) {
        // The place read in the box is kept first.
        SaveReadingPlace();
        packWantsBox_ = false;
        textBox_->clear();
        textBoxShowsPack_ = true;
    }
    if (textBoxShowsPack_) {
        AppendToTextBox(blocks);
    }
    ShowStatus(Caption("正在加载 ") + ToQString(lastName));
    packProgress_->setValue(done);
}

void ReaderWindow::EndPacking(const QString& status) {
    Q_ASSERT(IsGuiThread());
    packing_ = false;
    packWantsBox_ = false;
    lentEngine_.reset();
    ShowBookJobButtons();
    packProgress_->hide();
    ShowStatus(status);
}

void ReaderWindow::SetPackFormat(PackFormat format) {
    Q_ASSERT(IsGuiThread());
    packFormat_ = format;
    for (QAction* choice : packFormats_->actions()) {
        choice->setChecked(static_cast<PackFormat>(choice->data().toInt()) == format);
    }
    packButton_->setToolTip(Caption("打包为") + PackFormatCaption(format) +
                            Caption("（点箭头换格式）"));
}

void ReaderWindow::ShowBookJobButtons() {
    // Packing and caching share the progress bar: one at a time.
    packButton_->setEnabled(!packing_ && !caching_);
    cacheButton_->setEnabled(!packing_ && !caching_);
}

void ReaderWindow::BeginCaching(int chapters) {
    Q_ASSERT(IsGuiThread());
    caching_ = true;
    ShowBookJobButtons();
    packProgress_->setRange(0, std::max(chapters, 1));
    packProgress_->setValue(0);
    packProgress_->show();
}

void ReaderWindow::ShowDownloadProgress(const QString& status, int done) {
    Q_ASSERT(IsGuiThread());
    ShowStatus(status);
    packProgress_->setValue(done);
}

void ReaderWindow::EndCaching(const QString& status) {
    Q_ASSERT(IsGuiThread());
    caching_ = false;
    lentEngine_.reset();
    ShowBookJobButtons();
    packProgress_->hide();
    ShowStatus(status);
}

void ReaderWindow::SetDownloadPolicy(const DownloadPolicy& policy) {
    policy_ = policy;
    ownEngine_.reset();
}

std::shared_ptr<DownloadEngine> ReaderWindow::ChapterEngine() {
    if (lentEngine_) {
        return lentEngine_;
    }
    if (!ownEngine_) {
        // The reader's own fetches never pause: a person reading is told of each failure.
        DownloadPolicy reading = policy_;
        // Nor try twice: a chapter fetched ahead is a convenience, and a person waiting for one
        // is told of a failure at once.
        reading.failuresBeforePause = std::numeric_limits<int>::max();
        reading.tries = 1;
        ownEngine_ = std::make_shared<DownloadEngine>(reading);
    }
    return ownEngine_;
}

void ReaderWindow::LendDownloadEngine(std::shared_ptr<DownloadEngine> engine) {
    lentEngine_ = std::move(engine);
}

void ReaderWindow::AppendToTextBox(const QString& text) {
    // Appending at the end costs the size of the text, not of what the box holds.
    QTextCursor end(textBox_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

void ReaderWindow::ShowStatus(const QString& text) {
    statusText_->setText(text);
}

QString ReaderWindow::StatusText() const {
    return statusText_->text();
}

void ReaderWindow::BeginLoad(ReaderLoad load, const QString& status) {
    Q_ASSERT(IsGuiThread());
    LoadState& state = Of(load);
    // The viewport may carry a cursor of its own (the text box's I-beam), which comes back.
    QWidget* viewport = state.shows->viewport();
    if (!state.busy) {
        state.viewportHadCursor = viewport->testAttribute(Qt::WA_SetCursor);
        state.viewportCursor = viewport->cursor();
    }
    state.busy = true;
    state.status = status;
    state.shows->setCursor(Qt::BusyCursor);
    viewport->setCursor(Qt::BusyCursor);
    ShowStatus(status);
}

void ReaderWindow::EndLoad(ReaderLoad load, const QString& status) {
    Q_ASSERT(IsGuiThread());
    LoadState& state = Of(load);
    if (state.busy) {
        state.shows->unsetCursor();
        QWidget* viewport = state.shows->viewport();
        if (state.viewportHadCursor) {
            viewport->setCursor(state.viewportCursor);
        } else {
            viewport->unsetCursor();
        }
    }
    if (!status.isEmpty()) {
        ShowStatus(status);
    } else if (state.busy && statusText_->text() == state.status) {
        ShowStatus({});
    }
    state.busy = false;
    state.status.clear();
}

}  // namespace moying
