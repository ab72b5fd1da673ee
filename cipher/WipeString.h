#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace kvx {

// Overwrites memory that held a secret before it goes back to the heap, so
// that a freed block or a core dump does not keep it. A plain memset before a
// free is a store nobody reads, which the compiler may drop; these may not be.
inline void WipeBytes(void* bytes, std::size_t count) {
#if defined(__GLIBC__)
    explicit_bzero(bytes, count);
#else
    auto* byte = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) byte[i] = 0;
#endif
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
