#pragma once

#include "changelog/ChangeJournal.h"

#include <QString>
#include <vector>

namespace sabt {

// How the window names a change of the log, in Persian: what the history,
// the undo offer and their messages show.

// The operation's Persian name ("merge": "ادغام كد"); a name the program
// does not know is shown as kept.
QString operationName(const QString &operation);
// The state's Persian name ("done": "انجام شد").
QString outcomeName(const QString &state);

// The inputs with Persian labels, in a fixed order: "كد نادرست: 7، كد صحيح:
// 9"; yes/no inputs as "بله"/"خير", the change an undo reverses as its
// number, a text other than digits (a folder) isolated left to right.
// Inputs the program does not know keep their own names.
QString inputsText(const JournalEntry &entry);

// The rows touched, summed up: "3 جدول، 12 رديف" (tables with rows
// touched); "-" when none.
QString rowsSum(const std::vector<TableChange> &tables);
// The same in full, every table: "Histories: 2 حذف، 1 جابه‌جا، 0 نوشته",
// the table's name isolated left to right.
QString rowsInFull(const std::vector<TableChange> &tables, const QString &separator);

// What a stopped or failed run had committed ("دانش آموزان تبديل‌شده: 287"),
// empty when it says nothing.
QString committedText(const JournalEntry &entry);

// The chosen change in full for the history's details: the operation and
// its number, time, user, database, outcome with the error, what was
// committed, the inputs, and the rows per table.
QString entryDetails(const JournalEntry &entry, const QString &time);

} // namespace sabt
