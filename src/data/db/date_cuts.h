#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The boundaries that cut the dates from `first` to `last` (Unix seconds) into `parts` stretches
// of equal length, in order: `parts - 1` of them, none for a single part. Reads that share out a
// span of dates among connections cut it so.
inline std::vector<std::int64_t> dateCuts(std::int64_t first, std::int64_t last, std::size_t parts) {
    std::vector<std::int64_t> cuts;
    const __int128 span = __int128(last) - first;
    for (std::size_t k = 1; k < parts; ++k) {
        cuts.push_back(static_cast<std::int64_t>(first + span * static_cast<__int128>(k) / static_cast<__int128>(parts)));
    }
    return cuts;
}
