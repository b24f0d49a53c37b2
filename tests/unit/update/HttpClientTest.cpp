// The HTTP layer against a loopback server: status and body, short bodies, stalls and closed ports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpTextReceiver.h"

namespace {

// Accepts one connection, reads the request and answers with canned bytes; then holds or closes.
class OneShotServer {
public:
    // The address starts zeroed, so sin_port is 0 and the kernel picks a free port on bind;
    // getsockname then reads the number back for Port(). listen runs before the constructor
    // returns, so a client may connect at once: its connection waits in the queue until Serve
    // reaches accept.
    OneShotServer(const std::string& reply, int holdMs) : reply_(reply), holdMs_(holdMs) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 1);
        // Started last, because Serve uses the listening socket and the members set above.
        thread_ = std::thread([this] { Serve(); });
    }
    // The join waits for Serve, which sits in accept until a client connects, so each server needs
    // one request made to it. The socket is closed only after the join, since Serve still uses it.
    ~OneShotServer() {
        thread_.join();
        close(fd_);
    }
    int Port() const { return port_; }
    // Serve stops appending before it writes the reply, so a test reads this after Get has come
    // back with an answer.
    const std::string& Request() const { return request_; }

private:
    void Serve() {
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // A request header can arrive in several reads, so the bytes are gathered until the blank
        // line that ends it. A client that closes early (0) or a read error (-1) ends the loop
        // too.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request_.append(buffer, static_cast<size_t>(n));
        }
        if (write(client, reply_.data(), reply_.size()) < 0) {
        }
        // Hold the connection until the client goes (read gives 0) or the hold time ends.
        pollfd wait = {client, POLLIN, 0};
        // With a hold time of 0 the close follows the reply at once, which is how the "body cut
        // short" case ends after 5 of its 100 promised bytes.
        if (holdMs_ > 0)
            poll(&wait, 1, holdMs_);
        close(client);
    }

    std::string reply_;
    int holdMs_;
    int fd_;
    int port_;
    std::thread thread_;
    std::string request_;
};

// The loopback server is asked directly, whatever proxy the machine uses.
class DirectLoopback : public ::testing::Environment {
public:
    void SetUp() override { setenv("no_proxy", "127.0.0.1", 1); }
};
// The initialiser runs before main, so the environment is registered before the tests start and
// its SetUp comes ahead of them. GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const kDirectLoopback = ::testing::AddGlobalTestEnvironment(new DirectLoopback);

struct HttpCase {
    const char* what;
    std::string reply;
    long status;
    std::string body;
    // False when the connection ends before Content-Length bytes have come.
    bool complete;
};

TEST(HttpClient, ReportsStatusBodyAndWhetherItIsWhole) {
    const HttpCase cases[] = {
        {"200 with a body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 200,
         "hello", true},
        {"404 page", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\nno!", 404,
         "no!", true},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 200, "", true},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort", 200,
         "short", false},
        {"redirect not followed",
         "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 0\r\n\r\n", 302, "", true},
    };
    for (const HttpCase& c : cases) {
        // The server answers a single connection, so every case gets its own.
        OneShotServer server(c.reply, 0);
        net::HttpClient http;
        ASSERT_TRUE(http.Init("Quellmoor Update"));
        net::HttpTextReceiver receiver(4096);
        net::HttpResult result;
        // Get is true for the 404, the redirect and the cut body as well: it tells that a response
        // came, while status and complete tell what kind.
        ASSERT_TRUE(
            http.Get("127.0.0.1", server.Port(), "/quellmoor/update/1.1.0.3/files.txt", receiver, result))
            << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(receiver.Text(), c.body) << c.what;
        EXPECT_EQ(result.complete, c.complete) << c.what;
        EXPECT_NE(server.Request().find("GET /quellmoor/update/1.1.0.3/files.txt HTTP/1.1"),
                  std::string::npos);
        EXPECT_NE(server.Request().find("User-Agent: Quellmoor Update"), std::string::npos);
        EXPECT_NE(server.Request().find("Cache-Control: no-cache"), std::string::npos) << "forced reload";
    }
}

TEST(HttpClient, RefusesABodyOverItsBound) {
    OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789", 0);
    net::HttpClient http;
    ASSERT_TRUE(http.Init("t"));
    // The body has 10 bytes and the bound is 9, so the last byte alone is too many.
    net::HttpTextReceiver receiver(9);
    net::HttpResult result;
    http.Get("127.0.0.1", server.Port(), "/", receiver, result);
    EXPECT_TRUE(receiver.TooLong());
    EXPECT_FALSE(result.complete);
}

TEST(HttpClient, GivesUpOnAStalledServerAndAClosedPort) {
    // A body that stops, and a server that never answers the request: both are stalls after
    // connecting, told apart from a connection that never came about.
    struct Stall {
        const char* what;
        std::string reply;
        // Expected result of Get: true once a response header has come, even if the body then
        // stops; false when the server sends nothing.
        bool responded;
    } stalls[] = {
        {"body stops", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab", true},
        {"no answer", "", false},
    };
    for (const Stall& c : stalls) {
        SCOPED_TRACE(c.what);
        // The 20 s hold is far longer than the client's 1 s stall limit, so the client gives up
        // first. Its closing wakes the server's poll, and the destructor does not wait out the
        // hold.
        OneShotServer server(c.reply, 20000);
        net::HttpClient http;
        ASSERT_TRUE(http.Init("t"));
        http.stallTimeoutSeconds = 1;
        net::HttpTextReceiver receiver(4096);
        net::HttpResult result;
        EXPECT_EQ(http.Get("127.0.0.1", server.Port(), "/", receiver, result), c.responded);
        EXPECT_FALSE(result.complete) << "a stalled transfer ends as incomplete";
        EXPECT_TRUE(result.connected);
        EXPECT_TRUE(result.stalled);
        // Leaving out the first letter matches both "Timeout" and "timeout".
        EXPECT_NE(result.error.find("imeout"), std::string::npos)
            << "ended by the stall timeout, not by the server: " << result.error;
    }
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 borrows a free port number, which stays in addr after the socket is
    // closed. The socket never listens, so a connection to it is refused.
    bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    close(probe);  // nothing listens on this port now
    net::HttpClient http;
    ASSERT_TRUE(http.Init("t"));
    net::HttpTextReceiver receiver(4096);
    net::HttpResult result;
    EXPECT_FALSE(http.Get("127.0.0.1", ntohs(addr.sin_port), "/", receiver, result));
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.stalled);
}

}  // namespace
