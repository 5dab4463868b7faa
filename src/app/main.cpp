#include "app/LaunchGui.h"
#include "cli/Cli.h"
#include "connect/AppSettings.h"

#include <cstring>

int main(int argc, char **argv)
{
    sabt::AppSettings::useStoreFromEnvironment();
    if (argc < 2 || std::strcmp(argv[1], "gui") == 0)
        return sabt::runGui(argc, argv);
    return sabt::cli::run(argc, argv);
}
