/*
 * Advances a 64-bit state once per raw number and reduces those numbers to small ranges, redrawing
 * where needed, so one call may take several steps.
 */
#include "RandomSource.h"

namespace kvx {

std::uint32_t RandomSource::Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    // The mask turns a shift by 32, undefined when rotation is 0, into a shift by 0.
    return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
}

int RandomSource::Random(int range) {
    if (range <= 1) return 0;
    const auto bound = static_cast<std::uint32_t>(range);
    // Values below the threshold would favour the low results; draw again.
    const std::uint32_t threshold = (0U - bound) % bound;
    for (;;) {
        const std::uint32_t value = Next();
        if (value >= threshold) return static_cast<int>(value % bound);
    }
}

}  // namespace kvx
