#include "http_server.h"

#include <chrono>
#include <stdexcept>

namespace moying::test {

HttpServer::HttpServer(const std::function<void(httplib::Server&)>& routes,
                       const std::optional<Tls>& tls)
    : server_(tls ? std::make_unique<httplib::SSLServer>(tls->certificateFile.c_str(),
                                                         tls->privateKeyFile.c_str())
                  : std::make_unique<httplib::Server>()),
      scheme_(tls ? "https" : "http") {
    if (!server_->is_valid()) {
        throw std::runtime_error("server set-up");
    }
    routes(*server_);
    // One request per connection: a kept connection would hold the server's stop for its
    // keep-alive time at the end of every test.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("bind");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpServer::~HttpServer() {
    server_->stop();
    thread_.join();
}

std::string HttpServer::Url(std::string_view path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace moying::test
