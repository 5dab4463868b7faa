#include "PhotoFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sabt {

namespace {

#ifdef Q_OS_WIN
int openForReading(const QString &path)
{
    return _wopen(reinterpret_cast<const wchar_t *>(path.utf16()), _O_RDONLY | _O_BINARY);
}

bool isRegular(int fd)
{
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
#else
int openForReading(const QString &path)
{
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool isRegular(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
#endif

} // namespace

PhotoFile::PhotoFile(const QString &path)
    : m_fd(openForReading(path))
{
    if (m_fd < 0)
        return;
    if (!isRegular(m_fd)) {
        m_status = Status::NotRegular;
        return;
    }
    m_status = Status::Open;
}

PhotoFile::~PhotoFile()
{
    if (m_fd >= 0) {
#ifdef Q_OS_WIN
        _close(m_fd);
#else
        ::close(m_fd);
#endif
    }
}

std::int64_t PhotoFile::read(unsigned char *buffer, std::size_t size)
{
    if (m_status != Status::Open)
        return -1;
#ifdef Q_OS_WIN
    return _read(m_fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
    ssize_t done = -1;
    do
        done = ::read(m_fd, buffer, size);
    while (done < 0 && errno == EINTR);
    return done;
#endif
}

} // namespace sabt
