// udp-fault-proxy: relays a server's UDP traffic on loopback and spoils it by a seeded schedule
// (see --help), for playing and testing matches over a bad network.

#include <csignal>
#include <cstdio>

#include "tools/udp-fault-proxy/proxy_options.h"
#include "tools/udp-fault-proxy/udp_fault_proxy.h"

namespace {
std::atomic<bool> stopRequested{false};
}  // namespace

int main(int argc, char** argv) {
    using namespace arena::tools;
    ProxySettings settings;
    bool help = false;
    std::string error;
    if (!ParseProxyArgs(std::vector<std::string>(argv + 1, argv + argc), settings, help, error)) {
        std::fprintf(stderr, "udp-fault-proxy: %s\n%s", error.c_str(), ProxyUsage().c_str());
        return 2;
    }
    if (help) {
        std::fputs(ProxyUsage().c_str(), stdout);
        return 0;
    }
    auto proxy = UdpFaultProxy::Open(settings, error);
    if (!proxy) {
        std::fprintf(stderr, "udp-fault-proxy: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, [](int) { stopRequested = true; });
    std::signal(SIGTERM, [](int) { stopRequested = true; });
    std::printf("event=proxy_started port=%u upstream=%s:%u seed=%llu\n", proxy->Port(),
                settings.upstreamHost.c_str(), settings.upstreamPort,
                static_cast<unsigned long long>(settings.faults.seed));
    std::fflush(stdout);
    proxy->Run(stopRequested);
    std::printf("%s\n", StatsLine(proxy->Stats()).c_str());
    return 0;
}
