#pragma once

#include <cstddef>
#include <string>

namespace kvx {

// Overwrites memory that held a secret before it goes back to the heap, so
// that a freed block or a core dump does not keep it. The writes go through a
// volatile pointer: the compiler may not drop them as stores nobody reads.
inline void WipeBytes(void* bytes, std::size_t count) {
    auto* byte = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) byte[i] = 0;
}

// Zeroes the string's whole buffer, also the part beyond its length that an
// earlier, longer text may have used, and leaves it empty without a heap block.
inline void WipeString(std::string& text) {
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

}  // namespace kvx
