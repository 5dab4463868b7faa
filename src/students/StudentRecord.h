#pragma once

#include <QString>
#include <optional>

namespace sabt {

// A student's personal data as the registration tab shows it: the edit
// boxes' texts and the codes chosen in its combo boxes (no value when no
// entry is chosen).
struct StudentRecord {
    QString firstName;
    QString lastName;
    QString fatherName;
    QString nationalCode;
    QString idno;
    QString birthPlace;
    QString issuePlace;
    QString ruz; // day of birth
    QString mah; // month of birth
    QString sal; // year of birth
    QString schoolCode;
    std::optional<int> sex;
    std::optional<int> nationality;
    std::optional<int> religion;
    std::optional<int> studentState;
    std::optional<int> studentType;
    QString niroStudentCode; // kinds 1 and 2 only
    // The address data: dbo.Students for kinds 1 and 2, dbo.StudentInfos else.
    QString telephone;
    QString address;
    std::optional<int> seriId;
    QString serialId;
    QString radifId;
};

// A code read from a column: none for a null or non-numeric value.
std::optional<int> codeFromText(const QString &text);

} // namespace sabt
