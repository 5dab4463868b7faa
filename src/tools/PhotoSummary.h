#pragma once

#include <QString>
#include <vector>

namespace sabt {

// How many files or rows were left out for one reason.
struct LeftOut {
    int count;
    QString why;
};

// The one-line result of a photo run, for the status bar and the command
// line: what was done; then, when anything was left out, leftOut and each
// reason with a count as "3 (why)"; then whether the run was stopped by an
// error or by the user.
QString photoRunSummary(const QString &done, const QString &leftOut, const std::vector<LeftOut> &reasons,
    bool error, bool cancelled);

// The counts of a photo run short enough for the status bar, and whether it
// was stopped; the whole result goes into a box of its own.
QString shortPhotoSum(const QString &counts, bool error, bool cancelled);

} // namespace sabt
