#pragma once
// Peers that misbehave at the socket level, for the network fault tests: a port where nothing
// listens, and a server that takes connections and never answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace deadlanes::testing {

// A loopback socket bound to a free port; with listen, connections are taken by the kernel and
// then left unanswered (nothing ever accepts or reads them).
class LoopbackSocket {
  public:
    explicit LoopbackSocket(bool listen) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listen) ::listen(fd_, 64);
    }
    ~LoopbackSocket() { Close(); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A port nobody listens on: bound once to find a free one, then closed.
inline int RefusedPort() {
    LoopbackSocket s(false);
    return s.port();
}

}  // namespace deadlanes::testing
