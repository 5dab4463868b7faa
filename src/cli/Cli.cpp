#include "Cli.h"

#include <cstdio>

namespace sabt::cli {

int run(int, char **)
{
    std::fputs("usage: sabt [gui|demo|info|schema] ...\n", stderr);
    return 2;
}

} // namespace sabt::cli
