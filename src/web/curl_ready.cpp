#include "web/curl_ready.h"

#include <curl/curl.h>

#include <cstring>

namespace moying {
namespace {

bool SupportsHttp() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || info->protocols == nullptr) {
        return false;
    }
    for (const char* const* protocol = info->protocols; *protocol != nullptr; ++protocol) {
        if (std::strcmp(*protocol, "http") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CurlReady() {
    // A function-local static runs the global set-up exactly once, also when the first
    // fetches start on several threads at the same moment. It is never undone: workers may
    // still be fetching while the program ends.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && SupportsHttp();
    return ready;
}

}  // namespace moying
