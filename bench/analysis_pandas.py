"""The reference for bench_analysis_tables: the same 1,000,000 rows in a
pandas DataFrame (Debian python3-pandas), then
  cross: pivot_table(index=支店, columns=年月, values=金額, aggfunc=sum, margins=True)
  rank:  groupby(得意先)[金額, 数量, 原価].sum(), sorted by 金額, top 10 + the rest
         summed, shares of 金額 truncated to tenths, the grand total
Prints the mean of five timings of each in milliseconds, rows in memory."""
import time

import numpy as np
import pandas as pd

N = 1000000
i = np.arange(N, dtype=np.int64)
branches = np.array(["支店%02d" % b for b in range(50)], dtype=object)
months = np.array(["%d-%02d" % (2023 + m // 12, m % 12 + 1) for m in range(24)], dtype=object)
customers = np.array(["得意先%03d" % c for c in range(600)], dtype=object)
df = pd.DataFrame({
    "支店": branches[(i * 7) % 50],
    "年月": months[(i * 13) % 24],
    "得意先": customers[(i * 7919) % 600],
    "金額": ((i * 37) % 100000) / 100.0,
    "数量": (i % 13).astype(float),
    "原価": ((i * 17) % 50000) / 100.0,
})


def cross():
    return pd.pivot_table(df, index="支店", columns="年月", values="金額", aggfunc="sum", margins=True)


def rank():
    g = df.groupby("得意先")[["金額", "数量", "原価"]].sum()
    g = g.sort_values("金額", ascending=False, kind="stable")
    top = g.iloc[:10].copy()
    others = g.iloc[10:].sum()
    top.loc["その他"] = others
    total = g.sum()
    top["構成比"] = np.trunc(top["金額"] / total["金額"] * 1000) / 10
    top.loc["【総計】"] = total
    return top


for name, fn in (("cross", cross), ("rank", rank)):
    fn()  # warm-up, as the benchmark's first iteration is not special
    times = []
    for _ in range(5):
        start = time.perf_counter()
        result = fn()
        times.append((time.perf_counter() - start) * 1000)
    print("pandas %s: %d rows: %.1f ms (result %d x %d)" % (name, N, sum(times) / len(times), *result.shape))
