/*
 * Runs one worker thread that posts ready, then health at a fixed interval, until it is told to
 * stop. Callers only set flags under the mutex and wake the worker; requests go out with the mutex
 * released. Shutdown joins the worker before it posts, so Post and its failing flag are used by
 * one thread at a time.
 */
#include "apps/arena-server/agones_client.h"

#include <cstdlib>

#include "apps/arena-server/http_post.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/parse.h"

namespace arena::server {
namespace {

// The SDK endpoint is a sidecar on the same machine: it answers at once or not at all.
constexpr std::chrono::milliseconds kTimeout{2000};

}  // namespace

int AgonesClient::PortFromEnvironment() {
    const char* text = std::getenv("AGONES_SDK_HTTP_PORT");
    if (text == nullptr || *text == '\0') return kDefaultPort;
    int32_t port = 0;
    if (text::TryParseInt(text, port) && port >= 1 && port <= 65535) return port;
    Log::Warning("[agones] AGONES_SDK_HTTP_PORT '{}' is not a port; using {}", text::ForLog(text), kDefaultPort);
    return kDefaultPort;
}

// worker is the last member declared, so the mutex and the flags exist before Run can touch them.
AgonesClient::AgonesClient(int port, std::chrono::milliseconds healthInterval)
    : port(port), healthInterval(healthInterval), worker([this] { Run(); }) {}

AgonesClient::~AgonesClient() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

void AgonesClient::Ready() {
    {
        std::lock_guard lock(mutex);
        if (readyAsked) return;
        readyAsked = true;
    }
    wake.notify_all();
}

void AgonesClient::Shutdown() {
    {
        std::lock_guard lock(mutex);
        // A second call returns here, so shutdown is posted at most once.
        if (stopping) return;
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    Post("/shutdown");
}

void AgonesClient::Run() {
    std::unique_lock lock(mutex);
    // A stop that comes before Ready also ends this wait, and then nothing is posted.
    wake.wait(lock, [this] { return readyAsked || stopping; });
    if (stopping) return;
    lock.unlock();
    Post("/ready");
    lock.lock();
    // The predicate is checked before the wait, so a stop set during a post is not missed.
    while (!wake.wait_for(lock, healthInterval, [this] { return stopping; })) {
        lock.unlock();
        Post("/health");
        lock.lock();
    }
}

bool AgonesClient::Post(const char* path) {
    const HttpPostResult result = HttpPost(port, path, "{}", "application/json", kTimeout);
    const bool ok = result.status == 200;
    if (ok && failing) Log::Info("[agones] SDK at 127.0.0.1:{} answers again", port);
    if (!ok && !failing) {
        const std::string why = result.status != 0 ? "status " + std::to_string(result.status) : result.error;
        Log::Warning("[agones] POST {} to the SDK at 127.0.0.1:{} failed ({}); the match goes on", path, port, why);
    }
    failing = !ok;
    return ok;
}

}  // namespace arena::server
