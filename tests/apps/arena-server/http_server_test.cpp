// The metrics endpoint's HTTP server with raw sockets on the loopback: requests and their answers,
// requests in pieces, the request deadline, and the bounds per source and in all.

#include "apps/arena-server/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace arena::server {
namespace {

/// A TCP connection from a loopback source address to the server under test.
class RawClient {
public:
    // Binding to `source` before connecting makes the server see that address as the peer, which
    // lets one test process play several sources; Linux accepts the whole loopback block for this
    // without setup. The source port stays zero, so the system picks a free one.
    RawClient(int port, const std::string& source = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        // The connect is tried once the bind has succeeded. The outcome goes into `connected` for
        // the test to check, because gtest's ASSERT macros cannot be used in a constructor.
        connected = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawClient() { close(fd); }
    void Send(const std::string& bytes) {
        // A failed assertion here leaves Send, not the calling test. MSG_NOSIGNAL turns a write to
        // a closed connection into a failed send instead of a SIGPIPE that would end the whole
        // test program.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    /// Everything until the server closes (or resets), waiting at most `seconds`; "timeout" when
    /// it does not close in time.
    std::string ReadToClose(double seconds = 5) {
        std::string in;
        // Fixed once before the loop, so an answer that trickles in cannot stretch the wait: each
        // round polls just for the time that is left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return "timeout";
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // An orderly close gives 0 and a reset gives -1; both end the read with what has
            // arrived so far. A connection dropped without an answer therefore reads as an empty
            // string, which the deadline and bounds tests expect.
            if (n <= 0) return in;
            in.append(buffer, static_cast<size_t>(n));
        }
    }
    /// Whether the server has closed it by now, without waiting.
    bool ClosedNow() {
        // poll reports unread data as readable too, so a 1 means "closed" just for a connection
        // that is owed no answer. The tests call this on clients that have sent nothing.
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
    int fd = -1;
    bool connected = false;
};

class HttpServerTest : public ::testing::Test {
protected:
    void Serve(HttpServerSettings settings = {}) {
        // The handler echoes its path, so the answer "page /metrics" to a request for
        // /metrics?debug=1 shows that the query was cut off before the handler saw it.
        server = std::make_unique<HttpServer>(settings, [](std::string_view path) {
            if (path == "/healthz" || path == "/metrics")
                return HttpResponse{200, "text/plain", "page " + std::string(path)};
            return HttpResponse{404, "text/plain", "not here\n"};
        });
        std::string error;
        // Port 0 lets the system choose a free port, which the clients then read back from Port().
        ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
    }
    std::string Exchange(const std::string& request) {
        RawClient client(server->Port());
        EXPECT_TRUE(client.connected);
        client.Send(request);
        return client.ReadToClose();
    }
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpServerTest, RequestsGetTheirPageOrAClearError) {
    Serve();
    // The HEAD row ends with the blank line after the header although its Content-Length is 13,
    // the size of "page /metrics" (4 + 1 + 8): the length a GET would have, without the body.
    struct Case {
        std::string request;
        std::string statusLine;
        std::string body;  // the whole answer must end with it
    } cases[] = {
        {"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", "\r\n\r\npage /healthz"},
        {"GET /metrics?debug=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "\r\n\r\npage /metrics"},
        {"GET /healthz HTTP/1.1\n\n", "HTTP/1.1 200 OK", "page /healthz"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK",
         "Content-Length: 13\r\nConnection: close\r\n\r\n"},
        {"GET /metrics/extra HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "not here\n"},
        {"POST /healthz HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed",
         "only GET and HEAD are served\n"},
        {"GET healthz HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request\n"},
        {"GET /healthz SPDY/3\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request\n"},
        {"\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad request\n"},
        {"GET /healthz HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", "request header too large\n"},
    };
    for (const Case& c : cases) {
        const std::string answer = Exchange(c.request);
        EXPECT_EQ(answer.substr(0, c.statusLine.size()), c.statusLine) << c.request.substr(0, 40);
        // Without this stop, an answer shorter than the expected ending would make the subtraction
        // below wrap round and substr throw.
        ASSERT_GE(answer.size(), c.body.size()) << c.request.substr(0, 40);
        EXPECT_EQ(answer.substr(answer.size() - c.body.size()), c.body) << c.request.substr(0, 40);
    }
    // Index 5 is the POST row, so a row inserted before it shifts this check. Sending it again
    // makes the second 405 of the count below; the 404 answer is not counted there.
    EXPECT_NE(Exchange(cases[5].request).find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
    EXPECT_EQ(server->Counts().badRequest, 6u) << "405 twice, 400 three times, 431 once";
}

TEST_F(HttpServerTest, ARequestInPiecesIsAnsweredOnceWhole) {
    Serve();
    RawClient client(server->Port());
    // The cuts fall inside the path, inside a header name and before the closing blank line. The
    // pause after each piece makes it likely that the server reads them separately.
    for (const char* piece : {"GET /hea", "lthz HTTP/1.1\r\nHo", "st: x\r\n", "\r\n"}) {
        client.Send(piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string answer = client.ReadToClose();
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(server->Counts().late, 0u);
}

TEST_F(HttpServerTest, AConnectionWithoutAWholeRequestInTimeIsCutOff) {
    Serve({.requestSeconds = 0.2});
    RawClient silent(server->Port());
    RawClient dripping(server->Port());
    // One client sends nothing and the other stops inside its path. Both must be cut off without a
    // single byte of answer, and both count as late.
    dripping.Send("GET /heal");
    EXPECT_EQ(silent.ReadToClose(), "");
    EXPECT_EQ(dripping.ReadToClose(), "");
    EXPECT_EQ(server->Counts().late, 2u);
}

TEST_F(HttpServerTest, ANewConnectionPushesOutTheOldestUnfinishedOfItsSourceThenOfAll) {
    // A deadline far off: only the bounds close anything here.
    Serve({.maxConnections = 5, .maxPerSource = 3, .requestSeconds = 60});
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 4; ++i) crowd.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.3"));
    // The fourth connection exceeds the three allowed per source. Waiting for this close first
    // also ensures that the server has handled the crowd before the others are probed without
    // waiting.
    EXPECT_EQ(crowd[0]->ReadToClose(), "") << "the oldest of the source goes";
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(crowd[i]->ClosedNow()) << i;

    RawClient other1(server->Port(), "127.0.0.4");
    RawClient other2(server->Port(), "127.0.0.4");
    // Six open: the oldest of all (the second of 127.0.0.3) makes room.
    RawClient third(server->Port(), "127.0.0.5");
    // Three of the crowd and two others fill the five places, so the sixth connection exceeds the
    // total although its own source has just one.
    EXPECT_EQ(crowd[1]->ReadToClose(), "");
    for (int i = 2; i < 4; ++i) EXPECT_FALSE(crowd[i]->ClosedNow()) << i;
    EXPECT_FALSE(other1.ClosedNow());
    EXPECT_FALSE(third.ClosedNow());
    // Counted before the probe connects, since the probe is again a sixth connection and needs a
    // place of its own.
    EXPECT_EQ(server->Counts().pushedOut, 2u);
    EXPECT_EQ(server->Counts().late, 0u);

    // A probe from yet another source, with every room taken, is answered.
    RawClient probe(server->Port());
    probe.Send("GET /healthz HTTP/1.1\r\n\r\n");
    EXPECT_EQ(probe.ReadToClose().substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(HttpServerTest, ATakenPortIsAnError) {
    Serve();
    HttpServer second({}, [](std::string_view) { return HttpResponse{}; });
    std::string error;
    EXPECT_FALSE(second.Start("127.0.0.1", server->Port(), error));
    EXPECT_NE(error.find("cannot serve metrics on 127.0.0.1:" + std::to_string(server->Port())),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace arena::server
