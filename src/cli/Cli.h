#pragma once

namespace sabt::cli {

// The command-line front end: "sabt COMMAND ...". Exit status 0 on success,
// 1 on failure (the message on stderr), 2 on a usage error.
int run(int argc, char **argv);

} // namespace sabt::cli
