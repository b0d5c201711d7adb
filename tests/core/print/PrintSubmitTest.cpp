// Handing a finished print file to the print system: a refused job is
// reported with the printer's name and the print system's reason, never
// taken as printed. The print system is pointed at a socket where no server
// answers, so no job can reach a real printer of the machine.
#include "print/PrintSubmit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvalis;

TEST(PrintSubmit, RefusedJobsAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray socket = QFile::encodeName(dir.filePath(QStringLiteral("no-server.sock")));
    ::setenv("CUPS_SERVER", socket.constData(), 1);
    const QString file = dir.filePath(QStringLiteral("job.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
    }
    struct Case {
        QString printer;
        QString expectedStart;
    } cases[] = {
        {QString(), QStringLiteral("印刷先のプリンタがありません。")},
        {QStringLiteral("経理部/両面"),
         QStringLiteral("プリンタ「経理部/両面」が印刷を受け付けませんでした。")},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(submitPrintFile(c.printer, file, QStringLiteral("月次"),
                                     {{QByteArrayLiteral("copies"), QByteArrayLiteral("2")}}, &error))
            << c.printer.toStdString();
        EXPECT_TRUE(error.startsWith(c.expectedStart)) << error.toStdString();
    }
    ::unsetenv("CUPS_SERVER");
}
