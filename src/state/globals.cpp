#include "state/globals.h"

#include <utility>

namespace moying {

// Ready before main; nothing reads them while static objects are being initialised.
SharedText BookIndexUrl;
SharedText SourceSiteBase;

Text SharedText::Get() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void SharedText::Set(const Text& value) {
    Text copy = value;
    std::lock_guard lock(mutex_);
    value_.swap(copy);
}

void SharedText::Release() {
    Text released;
    std::lock_guard lock(mutex_);
    value_.swap(released);
}

void ReleaseGlobals() {
    SourceSiteBase.Release();
    BookIndexUrl.Release();
}

}  // namespace moying
