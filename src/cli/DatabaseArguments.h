#pragma once

#include "ArgumentReader.h"
#include "connect/ConnectionSettings.h"

#include <QStringList>
#include <optional>

namespace sabt::cli {

// The database a command works on, as its arguments name it, and the
// arguments left for the command itself.
struct DatabaseArguments {
    std::optional<ConnectionSettings> settings; // empty: no database named
    QStringList remaining;
};

// Takes the database out of args, wherever it stands, as settings over
// AppSettings::newConnection() (the configured driver and timeouts):
//   --db FILE                            a SQLite school database file
//   -S SERVER[,PORT] -d DATABASE [-U USER]  SQL Server, as sqlcmd spells it;
//                                        integrated authentication without -U
// An SQL Server login's password is never an argument (-P is refused); the
// settings leave it empty for askPassword(). Throws UsageError for an
// incomplete or mixed form.
DatabaseArguments parseDatabaseArguments(const QStringList &args);

// The SQL Server half on its own: -S SERVER[,PORT] [-U USER] taken out of
// reader, as settings without a database (integrated authentication without
// -U); empty when neither is given. Refuses -P like parseDatabaseArguments().
std::optional<ConnectionSettings> readServerArguments(ArgumentReader &reader);

// Like parseDatabaseArguments(), but a database is required.
DatabaseArguments requireDatabaseArguments(const QStringList &args);

// Takes a server without a database out of args, for a command that makes
// databases of its own: -S SERVER[,PORT] [-U USER], as above. settings is
// empty without -S; -d and --db are refused.
DatabaseArguments parseServerArguments(const QStringList &args);

// The password of an SQL Server login: SABT_PASSWORD when it is set, else
// typed on the terminal without echo. Throws sabt::Error when neither can be,
// or when the password is empty.
// Does nothing for integrated authentication or SQLite.
void askPassword(ConnectionSettings &settings);

} // namespace sabt::cli
