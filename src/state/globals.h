// The texts the windows and their workers share for the whole run.
#pragma once

#include <mutex>

#include "text/text.h"

namespace moying {

// A text that any thread may read or replace; each access is one locked step.
class SharedText {
public:
    Text Get() const;
    void Set(const Text& value);
    // Empties the text and gives back its memory.
    void Release();

private:
    mutable std::mutex mutex_;
    Text value_;
};

// The chapter-index address of the book opened last; empty at start.
extern SharedText BookIndexUrl;
// The base address of the source site chosen in the site list.
extern SharedText SourceSiteBase;

// The exit routine: releases SourceSiteBase, then BookIndexUrl.
void ReleaseGlobals();

}  // namespace moying
