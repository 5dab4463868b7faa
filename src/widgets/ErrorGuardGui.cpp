#include "ErrorGuardGui.h"

#include "MessageDialogs.h"
#include "db/Error.h"

namespace sabt {

void showError(QWidget *parent, const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        MessageDialogs::showError(parent, own->message());
    else
        MessageDialogs::showError(parent, QString::fromUtf8(error.what()));
}

} // namespace sabt
