#pragma once

#include <QString>

namespace sabt {

// The program's title: the main window's caption and every message box's.
inline QString programTitle()
{
    return QStringLiteral("سيستم ثبت نام دانش آموزان در Niro");
}

} // namespace sabt
