#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace sabt::cli {

// The command line's output: results on stdout, messages on stderr, as UTF-8.
void printOut(const QString &text);
void printError(const QString &text, bool newline = true);
// An error as the command line shows it: sabt::Error's message, or the text
// of any other exception.
void printError(const std::exception &error);

// One line per step on stderr when it is a terminal; an empty function
// (nothing shown) otherwise.
std::function<void(const QString &)> progressReporter();
// For operations that count their steps: a "done/total" line per step on
// stderr when it is a terminal, never cancelling; empty otherwise.
std::function<bool(int done, int total)> stepCounter();

} // namespace sabt::cli
