#pragma once

#include <cstdint>

namespace kvx {

// The program's one random source. It always starts from the same state and is
// never reseeded, so a run repeats its draws exactly; none of what it draws is
// needed to decipher. A PCG32 generator with explicit rejection sampling, so
// the sequence is the same on every platform and standard library.
class RandomSource {
public:
    RandomSource() = default;

    // A uniform integer from 0 to range - 1; range must be at least 1.
    int Random(int range);

private:
    std::uint32_t Next();

    std::uint64_t state_ = 0x853c49e6748fea9bULL;
    static constexpr std::uint64_t kIncrement = 0xda3e39cb94b95bdbULL;
};

}  // namespace kvx
