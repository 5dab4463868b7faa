#include "StudentRecord.h"

namespace sabt {

std::optional<int> codeFromText(const QString &text)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return code;
}

} // namespace sabt
