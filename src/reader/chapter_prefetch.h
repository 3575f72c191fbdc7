// The chapters after the one read are fetched into the chapter cache in the background, so
// that "下一章" on a slow site shows the next one at once.
#pragma once

#include <condition_variable>
#include <mutex>

namespace moying {

class ReaderWindow;

// How many chapters asked for ahead have not come yet (nor failed), so that a whole-book
// download begun meanwhile finds them in the cache instead of asking for them again.
class ChaptersAhead {
public:
    // Any thread.
    void Begin(int chapters);
    void End(int chapters = 1);
    // Worker: waits until none is on its way, at most a little longer than a fetch may take.
    void WaitUntilNone();

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int pending_ = 0;
};

// How many chapters after the one read are fetched ahead.
inline constexpr int kChaptersAhead = 3;

// GUI thread: chapter (an index in chapter order) has been shown. The next kChaptersAhead
// chapters that the cache lacks are asked of the reader's chapter engine, in turn behind what
// a person waits for; nothing when the run has no library to keep them.
void PrefetchAfter(ReaderWindow& reader, int chapter);

}  // namespace moying
