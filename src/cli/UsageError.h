#pragma once

#include <QString>
#include <stdexcept>

namespace sabt::cli {

// Arguments the command cannot take: the command line prints the message and
// the command's usage, and exits with status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace sabt::cli
