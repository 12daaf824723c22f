// The fleet SDK's HTTP client against a scripted endpoint on the loopback: what it sends, answers
// in pieces, an endpoint that keeps the connection open, error statuses, a closed port, silence.

#include "apps/arena-server/http_post.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace arena::server {
namespace {

using namespace std::chrono_literals;

/// Accepts one connection on 127.0.0.1, reads the request (header and a body by its length),
/// then writes `pieces` one after another and keeps the connection open until destroyed.
class ScriptedEndpoint {
public:
    explicit ScriptedEndpoint(std::vector<std::string> pieces, bool answer = true) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port = ntohs(at.sin_port);
        thread = std::thread([this, pieces = std::move(pieces), answer] {
            connection = accept(listener, nullptr, nullptr);
            if (connection < 0) return;
            char buffer[4096];
            for (;;) {
                const size_t end = request.find("\r\n\r\n");
                if (end != std::string::npos && request.size() >= end + 4 + 2) break;  // the body is "{}"
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                request.append(buffer, static_cast<size_t>(n));
            }
            if (!answer) return;
            for (const std::string& p : pieces) {
                send(connection, p.data(), p.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~ScriptedEndpoint() {
        if (thread.joinable()) thread.join();
        if (connection >= 0) close(connection);
        close(listener);
    }
    int port = 0;
    std::string request;  ///< read it after the call returned and the thread is done

    void Join() {
        if (thread.joinable()) thread.join();
    }

private:
    int listener = -1;
    int connection = -1;
    std::thread thread;
};

TEST(HttpPost, SendsAPostThatClosesAndReadsAnAnswerInPiecesWithoutWaitingForTheClose) {
    ScriptedEndpoint sdk(
        {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 2\r\nContent-Type: application/json\r\n\r\n{", "}"});
    ASSERT_GT(sdk.port, 0);
    const auto start = std::chrono::steady_clock::now();
    const HttpPostResult r = HttpPost(sdk.port, "/ready", "{}", "application/json", 2000ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "waited for the endpoint to close";
    EXPECT_EQ(r.status, 200) << r.error;
    sdk.Join();
    EXPECT_EQ(sdk.request.rfind("POST /ready HTTP/1.1\r\n", 0), 0u) << sdk.request;
    EXPECT_NE(sdk.request.find("\r\nContent-Length: 2\r\n"), std::string::npos) << sdk.request;
    EXPECT_NE(sdk.request.find("\r\nConnection: close\r\n"), std::string::npos) << sdk.request;
    EXPECT_EQ(sdk.request.substr(sdk.request.size() - 6), "\r\n\r\n{}");
}

TEST(HttpPost, AnErrorStatusIsReportedAsThatStatus) {
    ScriptedEndpoint sdk({"HTTP/1.1 503 Service Unavailable\r\ncontent-length: 0\r\n\r\n"});
    ASSERT_GT(sdk.port, 0);
    EXPECT_EQ(HttpPost(sdk.port, "/health", "{}", "application/json", 2000ms).status, 503);
}

TEST(HttpPost, AClosedPortAndASilentEndpointAreErrorsWithAReason) {
    int closed = 0;
    {
        ScriptedEndpoint gone({}, false);
        closed = gone.port;
        // Let its accept return, then close it.
        HttpPost(closed, "/x", "{}", "application/json", 200ms);
    }
    const HttpPostResult refused = HttpPost(closed, "/ready", "{}", "application/json", 2000ms);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());

    ScriptedEndpoint silent({}, false);
    const auto start = std::chrono::steady_clock::now();
    const HttpPostResult r = HttpPost(silent.port, "/health", "{}", "application/json", 300ms);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "no answer in time");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace arena::server
