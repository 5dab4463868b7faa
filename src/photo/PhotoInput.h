#pragma once

#include <cstddef>
#include <cstdint>

namespace sabt {

// Where the photo decoder reads a JPEG from, piece by piece, so that a large
// file is never held whole.
class PhotoInput {
public:
    virtual ~PhotoInput() = default;
    // Up to size bytes into buffer; 0 at the end, -1 on a read error.
    virtual std::int64_t read(unsigned char *buffer, std::size_t size) = 0;
};

} // namespace sabt
