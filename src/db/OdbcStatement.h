#pragma once

#include "OdbcLink.h"
#include "Statement.h"

#include <QString>
#include <memory>

namespace sabt::db::odbc {

// A statement on the link: see OdbcConnection for what it does. A text
// prepared before on the link takes the handle kept for it.
std::unique_ptr<Statement> openStatement(OdbcLink &link, const QString &sql);

} // namespace sabt::db::odbc
