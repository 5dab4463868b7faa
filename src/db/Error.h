#pragma once

#include <QString>
#include <stdexcept>

namespace sabt {

// The one error type of the program. Its text is what the user sees: the GUI
// shows it in a message box, the command line prints it on stderr.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text an exception shows: sabt::Error's message, or what() of any other.
inline QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace sabt
