/*
 * Finds one of this process's connected TCP sockets by its local and peer ports and ends it.
 * FindConnection walks the descriptors listed in /proc/self/fd, asks each for its own and its
 * peer's address, and returns the first whose ports both match. ResetConnection then disconnects
 * that socket by connecting it to AF_UNSPEC, and EndConnectionAfterAnswer shuts down only its
 * reading side. Neither function closes the descriptor, so its owner still does.
 */
#include "demo/connection_ending.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace moying::demo {

namespace {

// Gives the port in host byte order for IPv4 and IPv6 addresses. Any other family gives nothing,
// and an empty optional never equals a port, so such a socket never matches.
std::optional<int> PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, &address, sizeof in);
        return ntohs(in.sin_port);
    }
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &address, sizeof in6);
        return ntohs(in6.sin6_port);
    }
    return std::nullopt;
}

bool IsConnection(int fd, int localPort, int remotePort) {
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t localSize = sizeof local;
    socklen_t remoteSize = sizeof remote;
    // Both calls fail for a descriptor that is not a socket, and getpeername also fails for an
    // unconnected one such as the listening socket, so those descriptors are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0) {
        return false;
    }
    return PortOf(local) == localPort && PortOf(remote) == remotePort;
}

// The descriptor of the connected socket with these ports, or -1.
int FindConnection(int localPort, int remotePort) {
    DIR* const descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr) {
        return -1;
    }
    int found = -1;
    while (const dirent* entry = readdir(descriptors)) {
        const std::string_view name = entry->d_name;
        int fd = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Only names made wholly of decimal digits count, so "." and ".." are passed over, as is
        // the descriptor that opendir itself holds. Addresses are not compared: the first socket
        // with both ports wins.
        if (error == std::errc() && end == name.data() + name.size() && fd != dirfd(descriptors) &&
            IsConnection(fd, localPort, remotePort)) {
            found = fd;
            break;
        }
    }
    closedir(descriptors);
    return found;
}

}  // namespace

bool ResetConnection(int localPort, int remotePort) {
    const int fd = FindConnection(localPort, remotePort);
    // Connecting to AF_UNSPEC dissolves a TCP connection with a reset while the descriptor
    // stays open for its owner to close.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    return fd >= 0 && connect(fd, &unspecified, sizeof unspecified) == 0;
}

bool EndConnectionAfterAnswer(int localPort, int remotePort) {
    const int fd = FindConnection(localPort, remotePort);
    // Only the reading side is shut down, so the answer already being written still goes out on
    // the writing side.
    return fd >= 0 && shutdown(fd, SHUT_RD) == 0;
}

}  // namespace moying::demo
