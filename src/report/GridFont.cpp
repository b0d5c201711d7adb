#include "report/GridFont.h"

#include "report/RptLayoutRules.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace orvalis
{

QString gridFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"ＭＳ ゴシック", "IPAGothic", "Noto Sans Mono CJK JP"}) {
            const QString wanted = QString::fromUtf8(name);
            for (const QString &f : installed)
                if (f.compare(wanted, Qt::CaseInsensitive) == 0)
                    return f;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QFont gridFont(int fontSizeFg)
{
    QFont font(gridFontFamily());
    font.setPointSize(gridFontSizeFor(fontSizeFg).points);
    return font;
}

double CharWidth()
{
    static const double unit = [] {
        // Measured at 90 pixels, where a pixel stands for a tenth of a
        // point at 9 points: no screen resolution enters the unit.
        QFont font(gridFontFamily());
        font.setPixelSize(90);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(font);
        return metrics.horizontalAdvance(QLatin1Char('Z')) * 2.0;
    }();
    return unit;
}

} // namespace orvalis
