// The desktop program.
#include "shell/ui/StartUp.h"

#include <QApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // Past a file size limit a save fails with a message instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    return orvalis::runDesktop(app);
}
