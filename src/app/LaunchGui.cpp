#include "LaunchGui.h"

#include <QApplication>
#include <QMainWindow>

namespace sabt {

int runGui(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return app.exec();
}

} // namespace sabt
