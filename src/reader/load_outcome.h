// How the reader's loads end when no page came, or when their worker failed: the window says
// so and is put back in order, and what it showed stays.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/reader_window.h"
#include "runtime/gui_ref.h"
#include "runtime/worker.h"
#include "text/text.h"
#include "web/download_engine.h"
#include "web/fetch_failure.h"

namespace moying {

// How the reader names the site of address: the book's site, or the address's host for a book
// from no named site.
Text SiteNameFor(const ReaderWindow& reader, const Text& address);

// Worker: the fetch of a load of that kind failed. If the load is still the latest of its
// kind, it ends with the failure in the status bar and in an error box, which the worker waits
// on; an overtaken load says nothing.
void ReportFetchFailure(const GuiRef<ReaderWindow>& reader, ReaderLoad load, int number,
                        const Text& address, const FetchFailure& failure);

// Worker: the page at address for a load of that kind, or nothing once its failure has been
// reported as above (what the reader shows stays as it is).
// With an engine, the page is asked of it with that priority, joining a request for it already
// made (WebFetch is used when the engine stops before answering).
std::optional<Text> FetchForLoad(const GuiRef<ReaderWindow>& reader, ReaderLoad load, int number,
                                 const Text& address,
                                 const std::shared_ptr<DownloadEngine>& engine = nullptr,
                                 DownloadPriority priority = DownloadPriority::kUrgent);

// The report of a load's worker that threw: the load, if still the latest, ends with the
// failure in the status bar.
WorkerFailureReport LoadFailureReport(const GuiRef<ReaderWindow>& reader, ReaderLoad load,
                                      int number);

// What tells the reader that the library refused a write ("书库写入失败：" and the reason, in
// the status bar; what is on screen stays). Called on the library's thread, it does not wait.
std::function<void(const std::string& reason)> LibraryWriteReport(GuiRef<ReaderWindow> reader);

// What the status bar says of a worker that failed with error while doing what (UTF-8).
QString WorkerFailureText(std::string_view whatUtf8, const std::string& error);

}  // namespace moying
