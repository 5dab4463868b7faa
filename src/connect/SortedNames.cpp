#include "SortedNames.h"

#include <algorithm>

namespace sabt {

QStringList sortedUniqueIgnoringCase(QStringList names)
{
    std::stable_sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const auto end = std::unique(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; });
    names.erase(end, names.end());
    return names;
}

} // namespace sabt
