#pragma once

namespace sabt {

// "sabt" and "sabt gui [DB] [--screenshot FILE [--tab N]]": the start-up
// sequence, then the main window until it is closed. Returns the exit status.
int runGui(int argc, char **argv);

} // namespace sabt
