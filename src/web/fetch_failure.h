// Why a fetch brought no page, told apart so that a person sees which site failed and why
// instead of "nothing found".
#pragma once

#include "text/text.h"

namespace moying {

enum class FetchFailureKind {
    kNone,          // a response arrived with a status below 400
    kRefused,       // the host answered but refused the connection
    kHostNotFound,  // the host name could not be resolved
    kTimedOut,      // connecting took too long, or the server stopped sending
    kTls,           // the secure connection could not be made or its certificate was refused
    kHttpStatus,    // a response arrived with an error status (400 and above)
    kOther,         // any other failure of the request
};

struct FetchFailure {
    FetchFailureKind kind = FetchFailureKind::kNone;
    // The response's status code for kHttpStatus, else 0.
    int httpStatus = 0;
    // WebFetch's numbered error text of the failing step ("711 发送请求失败!"), when a step
    // failed; empty for kHttpStatus and kNone.
    Text codeText;

    bool Failed() const { return kind != FetchFailureKind::kNone; }
};

// What a person is told (GBK), naming the site by siteName (GBK, for example "资源站1"):
// "无法连接资源站1：连接被拒绝（711 发送请求失败!）", "资源站1 响应超时（…）",
// "资源站1 返回错误 503". Empty for kNone.
Text FetchFailureMessage(const Text& siteName, const FetchFailure& failure);

}  // namespace moying
