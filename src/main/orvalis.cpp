// The desktop program.
#include "shell/ui/StartUp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return orvalis::runDesktop(app);
}
