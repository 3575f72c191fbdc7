/*
 * Builds ownerless, non-modal QMessageBoxes that delete themselves once closed. OpenMessageBox
 * pairs each box with a shared GuiSignal that its closing raises. ShowMessage opens the box
 * directly on the GUI thread; from a worker it opens the box there through RunOnGuiThread and then
 * waits on that signal. AskQuestion builds a Yes/No box instead and reports the answer through a
 * callback.
 */
#include "runtime/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <utility>

#include "runtime/qt_text.h"
#include "text/code_page.h"

namespace moying {
namespace {

// kInformation, and any value outside the enum, fall through to Information.
QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kError:
            return QMessageBox::Critical;
        case MessageIcon::kWarning:
            return QMessageBox::Warning;
        case MessageIcon::kInformation:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

const Text& DefaultMessageTitle() {
    static const Text title = Utf8ToGbk("信息：");
    return title;
}

// A default handle holds no signal, so waiting returns at once.
void MessageBoxHandle::WaitUntilClosed() const {
    if (closed_) {
        closed_->Wait();
    }
}

MessageBoxHandle OpenMessageBox(const Text& text, MessageIcon icon, const Text& title) {
    // The handle and both connections share the signal, so it outlives the box.
    auto closed = std::make_shared<GuiSignal>();
    // Without an owner the box is a window of its own; it deletes itself once closed.
    auto* box =
        new QMessageBox(QtIcon(icon), ToQString(title.empty() ? DefaultMessageTitle() : title),
                        ToQString(text), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // finished covers a box the user closes, and destroyed covers one deleted without finishing; a
    // waiter wakes on whichever comes first.
    QObject::connect(box, &QObject::destroyed, box, [closed] { closed->Raise(); });
    QObject::connect(box, &QDialog::finished, box, [closed] { closed->Raise(); });
    box->show();
    return MessageBoxHandle(std::move(closed));
}

void ShowMessage(const Text& text, MessageIcon icon, const Text& title) {
    if (IsGuiThread()) {
        OpenMessageBox(text, icon, title);
        return;
    }
    MessageBoxHandle box;
    // The worker waits only when RunOnGuiThread reports that the call ran.
    if (RunOnGuiThread([&] { box = OpenMessageBox(text, icon, title); })) {
        box.WaitUntilClosed();
    }
}

void AskQuestion(const Text& text, QObject* context, std::function<void(bool yes)> answered,
                 const Text& title, const QuestionButtons& buttons) {
    Q_ASSERT(IsGuiThread());
    auto* box = new QMessageBox(QMessageBox::Question,
                                ToQString(title.empty() ? DefaultMessageTitle() : title),
                                ToQString(text), QMessageBox::Yes | QMessageBox::No);
    if (!buttons.yes.empty()) {
        box->button(QMessageBox::Yes)->setText(ToQString(buttons.yes));
    }
    if (!buttons.no.empty()) {
        box->button(QMessageBox::No)->setText(ToQString(buttons.no));
    }
    // No answers both Enter and Escape, so a box dismissed without a choice answers false.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Answered once, by a button or the close box; a context that is gone hears nothing.
    QObject::connect(box, &QDialog::finished, box,
                     [box, guard = QPointer<QObject>(context), answered = std::move(answered)] {
                         // Any button but Yes counts as false. The connection lives on box, so
                         // this never runs after box is deleted.
                         if (guard) {
                             answered(box->clickedButton() == box->button(QMessageBox::Yes));
                         }
                     });
    box->show();
}

}  // namespace moying
