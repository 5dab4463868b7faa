#pragma once

#include <QString>
#include <stdexcept>

namespace sabt {

// The one error type of the program. Its message is what the user sees: the
// GUI shows it in a message box, the command line prints it on stderr. Its
// log text is what the change log records: the message, unless the error
// carries more than it shows (a driver's text with the driver's own names).
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : Error(message, message)
    { }

    Error(const QString &message, const QString &logText)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_logText(logText)
    { }

    const QString &message() const { return m_message; }
    const QString &logText() const { return m_logText; }

private:
    QString m_message;
    QString m_logText;
};

// The text an exception shows: sabt::Error's message, or what() of any other.
inline QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// The text the change log keeps of an exception: sabt::Error's log text, or
// what() of any other.
inline QString errorLogText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->logText();
    return QString::fromLocal8Bit(error.what());
}

} // namespace sabt
