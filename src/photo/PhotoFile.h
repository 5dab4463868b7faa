#pragma once

#include "PhotoInput.h"

#include <QString>

namespace sabt {

// A photo file of a folder opened for reading. The open never waits (a pipe
// or a device, or a link to one, is opened without blocking) and what is
// checked is the open descriptor, whatever links led to it: only a regular
// file is read. Reading is with read(), never a memory map, so a file that
// shrinks while it is read ends early instead of ending the program.
class PhotoFile : public PhotoInput {
public:
    enum class Status {
        Open,
        NotRegular, // a pipe, a device, a folder
        CannotOpen, // missing (a dangling link), no permission
    };

    explicit PhotoFile(const QString &path);
    ~PhotoFile() override;
    PhotoFile(const PhotoFile &) = delete;
    PhotoFile &operator=(const PhotoFile &) = delete;

    Status status() const { return m_status; }
    std::int64_t read(unsigned char *buffer, std::size_t size) override;

private:
    int m_fd = -1;
    Status m_status = Status::CannotOpen;
};

} // namespace sabt
