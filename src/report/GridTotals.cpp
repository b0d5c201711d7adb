// Total rows, their outline levels and the outline collapse.
#include "report/GridTable.h"

#include <algorithm>

namespace orvalis
{

namespace
{

struct Aggregate {
    size_t count = 0;
    double sum = 0, min = 0, max = 0;
    double mean = 0, m2 = 0; // running mean and squared deviations (Welford)

    void add(double v, bool spread)
    {
        if (count == 0) {
            min = max = v;
        } else {
            min = std::min(min, v);
            max = std::max(max, v);
        }
        ++count;
        sum += v;
        if (!spread)
            return; // the division per value only where the deviation is asked for
        const double delta = v - mean;
        mean += delta / static_cast<double>(count);
        m2 += delta * (v - mean);
    }
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

} // namespace

int GridTable::levelForGroup(int groupCol)
{
    if (groupCol < 0)
        return 0;
    for (size_t i = 1; i < m_totalGroupCols.size(); ++i)
        if (m_totalGroupCols[i] == groupCol)
            return static_cast<int>(i);
    if (m_totalGroupCols.size() > 250)
        return -1;
    m_totalGroupCols.push_back(groupCol);
    return static_cast<int>(m_totalGroupCols.size() - 1);
}

void GridTable::clearTotals()
{
    std::vector<uint32_t> source;
    source.reserve(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        if (r == 0 || !(m_rowFlags[static_cast<size_t>(r)] & kRowTotal))
            source.push_back(static_cast<uint32_t>(r));
    if (source.size() != static_cast<size_t>(m_rows))
        rebuildRows(source);
    m_totalGroupCols.assign(1, -1);
    setOutlineLevel(-1);
    notifyReset();
}

void GridTable::Subtotal(int fn, int groupCol, int totalCol, const QString &format, QRgb back, QRgb fore,
                         const QString &caption)
{
    if (fn == ClearTotals) {
        clearTotals();
        return;
    }
    Subtotals(groupCol, {{fn, totalCol, format}}, back, fore, caption);
}

void GridTable::Subtotals(int groupCol, const std::vector<TotalColumn> &columns, QRgb back, QRgb fore,
                          const QString &caption)
{
    std::vector<TotalColumn> totals;
    for (const TotalColumn &t : columns)
        if ((t.fn == Sum || t.fn == Percent || t.fn == Average || t.fn == Max || t.fn == Min ||
             t.fn == StdDev) &&
            t.col >= 0 && t.col < Cols())
            totals.push_back(t);
    if (totals.empty() || groupCol < -1 || groupCol >= Cols() || m_rows < 1)
        return;
    const int level = levelForGroup(groupCol);
    if (level < 0)
        return;

    // Groups: runs of data rows with equal group texts, ending also at total
    // rows of this or an outer level; total rows of inner levels stay inside.
    auto flags = [&](size_t r) { return m_rowFlags[r]; };
    auto endsRun = [&](size_t r) { return (flags(r) & kRowTotal) && m_rowLevel[r] <= level; };
    const Column *g = groupCol >= 0 ? &m_cols[static_cast<size_t>(groupCol)] : nullptr;
    auto sameGroup = [&](size_t a, size_t b) {
        if (!g)
            return true;
        if (g->text[a] != g->text[b])
            return false;
        return g->text[a] != kLazyText || g->value[a] == g->value[b];
    };
    std::vector<TotalRun> runs;
    const auto rows = static_cast<size_t>(m_rows);
    size_t r = 1;
    while (r < rows) {
        if (flags(r) & kRowTotal) {
            ++r;
            continue;
        }
        const size_t first = r;
        size_t k = r + 1;
        while (k < rows) {
            if (flags(k) & kRowTotal) {
                if (endsRun(k))
                    break;
                ++k;
                continue;
            }
            if (!sameGroup(first, k))
                break;
            ++k;
        }
        const bool existing = k < rows && (flags(k) & kRowTotal) && m_rowLevel[k] == level;
        runs.push_back({uint32_t(first), uint32_t(k - 1), existing ? uint32_t(k) : kNone});
        r = existing ? k + 1 : k;
    }
    if (runs.empty())
        return;

    // Insert the missing total rows in one pass.
    std::vector<uint8_t> isNew(runs.size(), 0);
    size_t missing = 0;
    for (const TotalRun &run : runs)
        missing += run.total == kNone;
    if (missing > 0) {
        std::vector<uint32_t> source;
        source.reserve(rows + missing);
        size_t next = 0;
        for (size_t row = 0; row < rows; ++row) {
            source.push_back(static_cast<uint32_t>(row));
            while (next < runs.size() && runs[next].last == row) {
                if (runs[next].total == kNone) {
                    runs[next].total = static_cast<uint32_t>(source.size());
                    isNew[next] = 1;
                    source.push_back(kNewRow);
                }
                ++next;
            }
        }
        // Shift the run bounds by the rows inserted above them.
        size_t shift = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            runs[i].first += static_cast<uint32_t>(shift);
            runs[i].last += static_cast<uint32_t>(shift);
            if (isNew[i])
                ++shift;
            else
                runs[i].total += static_cast<uint32_t>(shift);
        }
        rebuildRows(source);
    }

    int captionCol = groupCol;
    if (captionCol < 0) {
        captionCol = 1;
        for (int c = 1; c < Cols(); ++c)
            if (!m_cols[static_cast<size_t>(c)].hidden) {
                captionCol = c;
                break;
            }
    }

    const bool redrawWas = m_redraw;
    const bool changedWas = m_changedWhileOff;
    m_redraw = false; // one reset notice at the end instead of one per cell
    for (size_t i = 0; i < runs.size(); ++i) {
        const TotalRun &run = runs[i];
        const int tr = static_cast<int>(run.total);
        m_rowFlags[run.total] = (m_rowFlags[run.total] & ~kRowCollapsed) | kRowTotal;
        m_rowLevel[run.total] = static_cast<uint8_t>(level);
        setRowColors(tr, back, fore);
        if (isNew[i] && captionCol < Cols()) {
            QString text = caption;
            if (g)
                text.replace(QLatin1String("%s"), cellText(*g, static_cast<int>(run.first)));
            else
                text.replace(QLatin1String("%s"), QString());
            setTextMatrix(tr, captionCol, text);
        }
    }
    for (const TotalColumn &total : totals)
        fillTotals(total, runs);
    m_redraw = redrawWas;
    m_changedWhileOff = redrawWas ? changedWas : true;
    if (m_outlineLevel >= 0)
        setOutlineLevel(m_outlineLevel);
    notifyReset();
}

void GridTable::fillTotals(const TotalColumn &total, const std::vector<TotalRun> &runs)
{
    const Column &t = m_cols[static_cast<size_t>(total.col)];
    const int fn = total.fn;
    const double *values = t.value.empty() ? nullptr : t.value.data();
    double grandSum = 0;
    if (fn == Percent && values)
        for (size_t row = 1; row < static_cast<size_t>(m_rows); ++row)
            if (!(m_rowFlags[row] & kRowTotal) && !std::isnan(values[row]))
                grandSum += values[row];

    for (const TotalRun &run : runs) {
        Aggregate a;
        if (values)
            for (size_t row = run.first; row <= run.last; ++row)
                if (!(m_rowFlags[row] & kRowTotal) && !std::isnan(values[row]))
                    a.add(values[row], fn == StdDev);
        double v = std::numeric_limits<double>::quiet_NaN();
        if (a.count > 0) {
            switch (fn) {
            case Sum:
                v = a.sum;
                break;
            case Percent:
                if (grandSum != 0)
                    v = a.sum / grandSum * 100.0;
                break;
            case Average:
                v = a.sum / static_cast<double>(a.count);
                break;
            case Max:
                v = a.max;
                break;
            case Min:
                v = a.min;
                break;
            case StdDev:
                if (a.count > 1)
                    v = std::sqrt(a.m2 / static_cast<double>(a.count - 1));
                break;
            default:
                break;
            }
        }
        const int tr = static_cast<int>(run.total);
        if (std::isnan(v))
            setTextMatrix(tr, total.col, {});
        else
            setCell(tr, total.col, m_formatter(v, total.format), v);
    }
}

int GridTable::maxTotalLevel() const
{
    int deepest = -1;
    for (size_t r = 1; r < static_cast<size_t>(m_rows); ++r)
        if (m_rowFlags[r] & kRowTotal)
            deepest = std::max(deepest, int(m_rowLevel[r]));
    return deepest;
}

void GridTable::setOutlineLevel(int level)
{
    m_outlineLevel = level;
    const int deepest = maxTotalLevel();
    const bool collapse = level >= 0 && level <= deepest;
    for (size_t r = 1; r < static_cast<size_t>(m_rows); ++r) {
        uint8_t &f = m_rowFlags[r];
        const bool hide = collapse && (!(f & kRowTotal) || m_rowLevel[r] > level);
        f = hide ? (f | kRowCollapsed) : (f & ~kRowCollapsed);
    }
    notifyReset();
}

} // namespace orvalis
