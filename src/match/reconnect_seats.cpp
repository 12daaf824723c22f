/*
 * Carries a seat through its life: Issue files it under a live connection, Hold moves it to the
 * waiting list, and Reclaim or TakeExpired removes it from there. A reclaimed character has no
 * seat until Issue is called again.
 */
#include "src/match/reconnect_seats.h"

#include <algorithm>

#include "engine/crypto/secret.h"
#include "src/match/base_network_game_character.h"

namespace arena {

std::string ReconnectSeats::Issue(NetConnectionId connection, BaseNetworkGameCharacter& character) {
    Seat& seat = seated[connection];
    seat.token = Secret::NewToken();
    seat.character.Reset(&character);
    return seat.token;
}

bool ReconnectSeats::Hold(NetConnectionId connection, double until) {
    const auto it = seated.find(connection);
    if (it == seated.end()) return false;
    Seat seat = std::move(it->second);
    // Erased even when the character is gone, so a second Hold for the same connection returns
    // false.
    seated.erase(it);
    if (!seat.character) return false;
    seat.until = until;
    waiting.push_back(std::move(seat));
    return true;
}

BaseNetworkGameCharacter* ReconnectSeats::Reclaim(std::string_view token, double now) {
    if (token.empty()) return nullptr;
    // The list's size stands for "not found", since no index reaches it.
    size_t found = waiting.size();
    // No early exit: the time taken does not tell how many tokens come before the right one.
    for (size_t i = 0; i < waiting.size(); ++i)
        if (Secret::Equal(waiting[i].token, token) && found == waiting.size()) found = i;
    if (found == waiting.size()) return nullptr;
    BaseNetworkGameCharacter* character = waiting[found].character.Get();
    // The end time itself still counts: with until 100, a claim at 100 succeeds and one at 100.5
    // gets null. TakeExpired draws the same line.
    if (waiting[found].until < now)
        character = nullptr;  // the sweep takes it this frame
    else
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(found));
    return character;
}

std::vector<Ref<BaseNetworkGameCharacter>> ReconnectSeats::TakeExpired(double now) {
    std::vector<Ref<BaseNetworkGameCharacter>> expired;
    std::erase_if(waiting, [&](Seat& seat) {
        if (seat.character && seat.until >= now) return false;
        // A seat whose character no longer exists is dropped without an entry in the result.
        if (seat.character) expired.push_back(std::move(seat.character));
        return true;
    });
    return expired;
}

bool ReconnectSeats::IsWaiting(const BaseNetworkGameCharacter& character) const {
    return std::any_of(waiting.begin(), waiting.end(),
                       [&](const Seat& seat) { return seat.character.Get() == &character; });
}

void ReconnectSeats::Clear() {
    seated.clear();
    waiting.clear();
}

}  // namespace arena
