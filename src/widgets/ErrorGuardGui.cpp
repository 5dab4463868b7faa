/*
 * Passes a caught exception's text to the program's error box.
 */
#include "ErrorGuardGui.h"

#include "MessageDialogs.h"
#include "db/Error.h"

namespace sabt {

void showError(QWidget *parent, const std::exception &error)
{
    MessageDialogs::showError(parent, errorText(error));
}

} // namespace sabt
