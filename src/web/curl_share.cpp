#include "web/curl_share.h"

#include <array>
#include <cstddef>
#include <mutex>

namespace moying {
namespace {

// One lock for each kind of data libcurl keeps in a share, as it asks.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& Locks() {
    static auto& locks = *new std::array<std::mutex, CURL_LOCK_DATA_LAST>;
    return locks;
}

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) {
    Locks()[static_cast<std::size_t>(data)].lock();
}

void Unlock(CURL*, curl_lock_data data, void*) {
    Locks()[static_cast<std::size_t>(data)].unlock();
}

// No connection cache: libcurl does not support sharing one between threads that fetch at
// the same time.
CURLSH* MakeShare() {
    CURLSH* share = curl_share_init();
    if (share == nullptr) {
        return nullptr;
    }
    const bool ok =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Lock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Unlock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!ok) {
        curl_share_cleanup(share);
        return nullptr;
    }
    return share;
}

// One handle per thread, cleaned up when the thread ends.
struct ThreadHandle {
    CURL* easy = nullptr;
    bool out = false;
    ~ThreadHandle() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

thread_local ThreadHandle threadHandle;

}  // namespace

EasyHandleLease::EasyHandleLease() {
    if (threadHandle.out) {
        easy_ = curl_easy_init();
        return;
    }
    if (threadHandle.easy == nullptr) {
        threadHandle.easy = curl_easy_init();
    } else {
        curl_easy_reset(threadHandle.easy);
    }
    easy_ = threadHandle.easy;
    threads_ = easy_ != nullptr;
    threadHandle.out = threads_;
}

EasyHandleLease::~EasyHandleLease() {
    if (threads_) {
        threadHandle.out = false;
    } else if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
    }
}

CURLSH* SharedNamesAndSessions() {
    static CURLSH* const share = MakeShare();
    return share;
}

}  // namespace moying
