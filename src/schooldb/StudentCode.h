#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace sabt {

// A student code, made once where the user typed it (the window, the command
// line) from ASCII, Persian or Arabic-Indic digits with blanks around, within
// SQL Server's bigint: 10-digit national codes fit. No sign, no other
// character. Every layer below takes the code, never the text.
class StudentCode {
public:
    // Empty when the text is no student code: for a lookup at every
    // keystroke, where a partly typed code is no error.
    static std::optional<StudentCode> parse(const QString &typed);
    // Throws sabt::Error with the message to show when the text is no
    // student code.
    static StudentCode fromText(const QString &typed);

    std::int64_t value() const { return m_value; }
    // The decimal digits, as messages show the code.
    QString text() const { return QString::number(m_value); }

    friend bool operator==(const StudentCode &, const StudentCode &) = default;

private:
    explicit StudentCode(std::int64_t value)
        : m_value(value)
    { }

    std::int64_t m_value;
};

} // namespace sabt
