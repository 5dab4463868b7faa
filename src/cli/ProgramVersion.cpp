#include "ProgramVersion.h"

namespace sabt {

QString programVersion()
{
    return QStringLiteral(SABT_VERSION);
}

} // namespace sabt
