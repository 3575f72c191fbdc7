// Message boxes that any thread may show: one OK button, an icon, no owner window. A box
// blocks only the code that asked for it; the windows stay usable meanwhile. The GUI thread can
// also ask a question, whose answer comes back later as a call.
#pragma once

#include <functional>
#include <memory>

#include "runtime/gui_thread.h"
#include "text/text.h"

class QObject;

namespace moying {

enum class MessageIcon { kError, kWarning, kInformation };

// The title a box carries when none is given: "信息：".
const Text& DefaultMessageTitle();

// An open box, as seen by the code that waits for it.
class MessageBoxHandle {
public:
    // No box at all: waiting returns at once.
    MessageBoxHandle() = default;

    // Blocks a worker until the box is closed or the program ends; never used on the GUI thread.
    void WaitUntilClosed() const;

private:
    friend MessageBoxHandle OpenMessageBox(const Text&, MessageIcon, const Text&);
    explicit MessageBoxHandle(std::shared_ptr<GuiSignal> closed) : closed_(std::move(closed)) {}

    std::shared_ptr<GuiSignal> closed_;
};

// Shows a box without waiting for it. GUI thread only, so that a caller can decide and open in
// one step.
MessageBoxHandle OpenMessageBox(const Text& text, MessageIcon icon, const Text& title = {});

// Shows a box from any thread. A worker waits until the user closes it (or the program ends);
// the GUI thread opens it and goes on.
void ShowMessage(const Text& text, MessageIcon icon, const Text& title = {});

// The captions of a question's two buttons (GBK); empty ones keep the system's Yes and No.
struct QuestionButtons {
    Text yes;
    Text no;
};

// GUI thread: asks text with the buttons Yes and No (No the default, as Escape and the close box
// answer) and returns at once. answered runs on the GUI thread with the answer, true for Yes,
// unless context is gone by then.
void AskQuestion(const Text& text, QObject* context, std::function<void(bool yes)> answered,
                 const Text& title = {}, const QuestionButtons& buttons = {});

}  // namespace moying
