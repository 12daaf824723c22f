/*
 * Joins two connection ends in memory: sending on one end queues an item in the other's inbox, and
 * Poll hands queued items to the receiving side's event handlers. Both ends draw sequence numbers
 * from one counter, which lets Poll tell older items from those queued while it runs. They also
 * share one closed flag, so a Disconnect on either end stops sending on both at once, while the
 * handlers hear of it through a queued item.
 */
#include "engine/net/local_connection_pair.h"

#include <algorithm>

namespace arena {

// One queued event. The channel and bytes matter only for Data, the reason only for Disconnect.
struct LocalConnectionPair::Item {
    enum class Kind { Connect, Data, Disconnect };
    Kind kind;
    uint64_t sequence;
    NetChannel channel = NetChannel::Reliable;
    std::vector<uint8_t> bytes;
    DisconnectReason reason = DisconnectReason::None;
};

class LocalConnectionPair::End final : public NetConnection {
public:
    End(LocalConnectionPair& pair, TransportEvents& events)
        : NetConnection("local"), pair(pair), events(events) {}

    // Copies the bytes, so the caller may reuse its buffer at once. Sending before the first Poll
    // works too: the Connect item is already at the front of the inbox, so onConnected still comes
    // before the data.
    bool Send(NetChannel channel, std::span<const uint8_t> bytes) override {
        if (!IsConnected()) return false;
        other->inbox.push_back({Item::Kind::Data,
                                pair.nextSequence++,
                                channel,
                                {bytes.begin(), bytes.end()},
                                DisconnectReason::None});
        return true;
    }

    void Disconnect(DisconnectReason reason) override {
        // Only the first Disconnect of either end counts, so each inbox gets one Disconnect item
        // and both sides see the same reason.
        if (pair.closed) return;
        pair.closed = true;
        if (reason == DisconnectReason::None) reason = DisconnectReason::Closed;
        // Like a network end that starts closing: it stops taking data, the other end still gets
        // what was sent to it first.
        std::erase_if(inbox, [](const Item& item) { return item.kind == Item::Kind::Data; });
        // One number for both items puts them on the same side of a running Poll's limit. A
        // Connect item still waiting is kept, so an end closed before the first Poll gets
        // onConnected and then onDisconnected.
        const uint64_t sequence = pair.nextSequence++;
        inbox.push_back({Item::Kind::Disconnect, sequence, NetChannel::Reliable, {}, reason});
        other->inbox.push_back({Item::Kind::Disconnect, sequence, NetChannel::Reliable, {}, reason});
    }

    bool IsConnected() const override { return !pair.closed; }

    LocalConnectionPair& pair;
    // Refers to the pair's public member, so handlers assigned after construction are used.
    TransportEvents& events;
    End* other = nullptr;
    std::deque<Item> inbox;
    bool announced = false;
    bool ended = false;
};

// Both ends must exist before they can be linked. The Connect items take sequence 0 and leave the
// counter at 1, so the first Poll delivers them.
LocalConnectionPair::LocalConnectionPair()
    : server(std::make_unique<End>(*this, serverEvents)), client(std::make_unique<End>(*this, clientEvents)) {
    server->other = client.get();
    client->other = server.get();
    const uint64_t sequence = nextSequence++;
    server->inbox.push_back(
        {Item::Kind::Connect, sequence, NetChannel::Reliable, {}, DisconnectReason::None});
    client->inbox.push_back(
        {Item::Kind::Connect, sequence, NetChannel::Reliable, {}, DisconnectReason::None});
}

// Defined here because unique_ptr needs the complete End type to delete it.
LocalConnectionPair::~LocalConnectionPair() = default;

NetConnection& LocalConnectionPair::ServerSide() {
    return *server;
}

NetConnection& LocalConnectionPair::ClientSide() {
    return *client;
}

bool LocalConnectionPair::IsOpen() const {
    return !closed;
}

void LocalConnectionPair::Poll() {
    // A handler that calls Poll returns at once; a nested delivery could overtake the item being
    // handled.
    if (polling) return;
    polling = true;
    // Fixes the limit before any handler runs. With nextSequence at 5, items up to 4 go out; a
    // reply sent by a server handler gets 5 and stays in the client's inbox until the next Poll,
    // although that inbox is drained right after.
    const uint64_t upTo = nextSequence;
    Deliver(*server, upTo);
    Deliver(*client, upTo);
    polling = false;
}

void LocalConnectionPair::Deliver(End& to, uint64_t upTo) {
    // Callees may queue or drop items of either inbox, so take one item at a time.
    while (!to.inbox.empty() && to.inbox.front().sequence < upTo && !to.ended) {
        // Moved out before the handler runs, so the bytes it is given stay valid even if it
        // disconnects and the inbox is erased.
        Item item = std::move(to.inbox.front());
        to.inbox.pop_front();
        switch (item.kind) {
            case Item::Kind::Connect:
                to.announced = true;
                if (to.events.onConnected) to.events.onConnected(to);
                break;
            case Item::Kind::Data:
                if (to.events.onReceived) to.events.onReceived(to, item.channel, item.bytes);
                break;
            case Item::Kind::Disconnect:
                to.ended = true;
                if (to.events.onDisconnected) to.events.onDisconnected(to, item.reason);
                break;
        }
    }
}

}  // namespace arena
