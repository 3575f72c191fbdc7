// The chapters after the one read are fetched into the chapter cache in the background, so
// that "下一章" on a slow site shows the next one at once.
#pragma once

namespace moying {

class ReaderWindow;

// How many chapters after the one read are fetched ahead.
inline constexpr int kChaptersAhead = 3;

// GUI thread: chapter (an index in chapter order) has been shown. The next kChaptersAhead
// chapters that the cache lacks are asked of the reader's chapter engine, in turn behind what
// a person waits for; nothing when the run has no library to keep them.
void PrefetchAfter(ReaderWindow& reader, int chapter);

}  // namespace moying
