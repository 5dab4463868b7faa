#pragma once

#include "students/StudentRecord.h"

namespace sabt::test {

// A student record with every box the save requires filled.
inline StudentRecord filledStudentRecord()
{
    StudentRecord r;
    r.firstName = QStringLiteral("مریم");
    r.lastName = QStringLiteral("نیکی");
    r.fatherName = QStringLiteral("رضا");
    r.nationalCode = QStringLiteral("0098765432");
    r.idno = QStringLiteral("456");
    r.birthPlace = QStringLiteral("کرمان");
    r.issuePlace = QStringLiteral("بم");
    r.sal = QStringLiteral("81");
    r.mah = QStringLiteral("12");
    r.ruz = QStringLiteral("03");
    r.schoolCode = QStringLiteral("12345");
    r.sex = 2;
    r.nationality = 1;
    r.religion = 2;
    r.studentState = 2;
    r.studentType = 2;
    r.niroStudentCode = QStringLiteral("777");
    r.telephone = QStringLiteral("0341");
    r.address = QStringLiteral("میدان آزادی");
    r.seriId = 43;
    r.serialId = QStringLiteral("112233");
    r.radifId = QStringLiteral("45");
    return r;
}

} // namespace sabt::test
