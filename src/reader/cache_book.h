// "全部缓存": every chapter of the book on screen that the chapter cache lacks is downloaded
// into it in the background, politely and several at a time, while the windows stay usable.
#pragma once

#include "reader/book_download.h"
#include "web/download_policy.h"

namespace moying {

class ReaderWindow;

// GUI thread: starts caching the book on screen, unless a pack or a caching runs, the book has no
// chapters ("没有可缓存的章节") or the run has no library ("本次运行没有书库，无法缓存").
void CacheWholeBook(ReaderWindow& reader);
// The same with the download's policy given (tests make its back-off short).
void CacheWholeBook(ReaderWindow& reader, const DownloadPolicy& policy);

// Worker: downloads the job's missing chapters into the cache, telling the reader the progress
// a few times a second and, at the end, how many came and how many could not be had. A host
// that keeps failing pauses the download and the reader asks whether to go on.
void RunCacheBook(const BookDownload& job);

}  // namespace moying
