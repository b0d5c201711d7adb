#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace orvalis
{

class RankingTable;

// What a ranking graph draws, taken from the table: the rows drawn (shown
// rows up to the total row), numbered 1, 2, ...; per value slot a series of
// values rounded to three decimals (bar graph); per row the first value and
// the label "(share%)group[:display-with]" (pie graph). Pie slices of zero
// or negative values cannot be drawn: they are left out and counted.
struct RankingChartData {
    QString header; // the print title
    struct Series {
        QString label; // the value column's header
        QList<double> values;
    };
    QList<Series> series;
    QStringList pointLabels; // "1", "2", ...
    struct Slice {
        QString label;
        double value = 0;
    };
    QList<Slice> slices;
    int slicesLeftOut = 0;

    static RankingChartData fromTable(const RankingTable &table);
    // The notice a window shows when slices were left out; empty when none.
    QString pieNotice() const;
};

// Series and slice colours, shared by the windows' charts and the pictures.
QColor rankingChartColor(int index);

// The graph drawn without a window (orvalis-cli and the sheet writers):
// a bar graph or a pie graph with its header, as a picture or SVG text.
QImage paintRankingChart(const RankingChartData &data, bool pie, int width = 960, int height = 600);
QByteArray rankingChartSvg(const RankingChartData &data, bool pie, int width = 960, int height = 600);

} // namespace orvalis
