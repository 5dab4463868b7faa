#pragma once

#include <QString>

namespace sabt {

// The name of the account the program runs under, asked of the system (not
// read from the environment); empty when the system does not tell.
QString accountName();

} // namespace sabt
