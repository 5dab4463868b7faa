#pragma once

#include <QDateTime>
#include <QString>

namespace sabt {

// The digits a text is written with: the ASCII 0-9 (the command line) or the
// Persian ۰-۹ (the window).
enum class Digits { Ascii, Persian };

// A moment as the program shows it to people: its Solar Hijri (Jalali) date
// and time on the local clock, "1405/09/26 22:39:11"; empty for an invalid
// moment. The one formatting of a date or time for the window and the
// command line's text (--json keeps ISO 8601).
QString solarHijriText(const QDateTime &moment, Digits digits);

// The same for a time the change log keeps (UTC, ISO 8601 with
// milliseconds); empty when the text is no time.
QString solarHijriText(const QString &isoTime, Digits digits);

// The text with its ASCII digits made Persian; every other character kept.
QString toPersianDigits(const QString &text);

} // namespace sabt
