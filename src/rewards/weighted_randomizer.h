#pragma once
// WeightedRandomizer: one weighted draw over a caller's map of key -> weight (any container of
// pairs: std::map, std::unordered_map, OrderedMap, a vector of pairs). It keeps a reference to
// the map, so make one per draw and do not let it outlive the map.
//
// The draw: the pairs sorted by weight ascending (stable, so equal weights keep the map's order),
// roll an integer in [0, sum + noResultWeight) with the shared generator (Random), then walk from
// the smallest weight: the first pair whose weight is above the remaining roll wins, else the roll
// goes down by that weight. When nothing wins (every weight 0) the largest-weight pair, the last
// one, is the result. A roll above the sum draws nothing (the key type's empty value), and so does
// an empty map. A negative weight counts as 0.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/random.h"

namespace arena {

template <typename Map>
class WeightedRandomizer {
public:
    using Key = std::remove_cvref_t<decltype(std::declval<const Map&>().begin()->first)>;
    using Pair = std::pair<Key, int>;

    /// Extra weight of drawing nothing; 0 unless a caller sets it.
    int noResultWeight = 0;

    explicit WeightedRandomizer(const Map& weights) : weights(&weights) {}
    WeightedRandomizer(const Map&&) = delete;  // would dangle

    static WeightedRandomizer From(const Map& spawnRate) { return WeightedRandomizer(spawnRate); }
    static WeightedRandomizer From(const Map&&) = delete;

    /// The map's pairs, ascending by weight.
    static std::vector<Pair> Sort(const Map& weights) {
        std::vector<Pair> sorted;
        for (const auto& [key, weight] : weights) sorted.emplace_back(key, weight);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Pair& a, const Pair& b) { return a.second < b.second; });
        return sorted;
    }

    Key TakeOne() const {
        const std::vector<Pair> sorted = Sort(*weights);
        if (sorted.empty()) return Key{};
        int64_t sum = 0;
        for (const Pair& p : sorted) sum += Positive(p.second);
        const int64_t bound = std::min<int64_t>(sum + Positive(noResultWeight), INT_MAX);
        int64_t roll = bound > 0 ? Random::Range(0, static_cast<int>(bound)) : 0;
        if (roll > sum) return Key{};
        const Pair* selected = &sorted.back();
        for (const Pair& p : sorted) {
            if (roll < Positive(p.second)) {
                selected = &p;
                break;
            }
            roll -= Positive(p.second);
        }
        return selected->first;
    }

private:
    static int64_t Positive(int weight) { return weight > 0 ? weight : 0; }
    const Map* weights;
};

}  // namespace arena
