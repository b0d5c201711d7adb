// The desktop program.
#include "StartUp.h"
#include "shell/AppVersion.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before the application object exists, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", orvalis::appVersionText().toUtf8().constData());
            return 0;
        }
    }
    // Past a file size limit a save fails with a message instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    return orvalis::runDesktop(app);
}
