// The chapter index of the book opened last.
#pragma once

#include "runtime/gui_ref.h"

namespace moying {

class ReaderWindow;

// Worker: loads the chapter index of the book at BookIndexUrl into the reader window.
void LoadChapterIndex(const GuiRef<ReaderWindow>& reader);

}  // namespace moying
