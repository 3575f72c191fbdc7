// A real HTTP server on 127.0.0.1 for the tests that need ordinary server behaviour
// (redirects, authentication, status pages). Handlers are registered before it starts.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace moying::test {

class HttpServer {
public:
    struct Tls {
        std::string certificateFile;
        std::string privateKeyFile;
    };

    // Serves routes over HTTP, or over HTTPS with the given certificate.
    explicit HttpServer(const std::function<void(httplib::Server&)>& routes,
                        const std::optional<Tls>& tls = std::nullopt);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" (or "https://...") followed by path.
    std::string Url(std::string_view path = "/") const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace moying::test
