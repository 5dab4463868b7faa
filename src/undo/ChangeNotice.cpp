/*
 * Builds the program's single notice when it is first asked for.
 */
#include "ChangeNotice.h"

namespace sabt {

ChangeNotice &ChangeNotice::instance()
{
    static ChangeNotice notice;
    return notice;
}

} // namespace sabt
