"""Loading a 100,000-row x 10-column workbook, .xlsx and .xls, as whole
processes side by side in one run:

  orvalis-cli columns CONNECTION 'bench$'  (reads every sheet into SQLite)
  python3-openpyxl, read-only mode, every cell's value of the .xlsx
  python3-xlrd, every cell's value of the .xls

An .xls sheet holds at most 65,536 rows, so the .xls has the same 100,000
rows in two sheets of 50,000. Prints the best of three wall-clock times and
the peak memory of each process.

  /usr/bin/python3 bench/workbook_load.py [build/bin]   (Debian's python3 has the packages)
"""
import os
import subprocess
import sys
import tempfile
import time

ROWS = 100000
COLS = 10


def text(i, c):
    return "品名%d-%d" % (i % 977, c)


def number(i, c):
    return float(i * c) + 0.25


def write_xlsx(path):
    import xlsxwriter

    book = xlsxwriter.Workbook(path, {"constant_memory": True})
    sheet = book.add_worksheet("bench")
    for c in range(COLS):
        sheet.write_string(0, c, "列%d" % (c + 1))
    for i in range(ROWS):
        for c in range(5):
            sheet.write_string(i + 1, c, text(i, c))
        for c in range(5, COLS):
            sheet.write_number(i + 1, c, number(i, c))
    book.close()


def write_xls(path):
    import xlwt

    book = xlwt.Workbook(encoding="utf-8")
    half = ROWS // 2
    for part in range(2):
        sheet = book.add_sheet("bench" if part == 0 else "bench2")
        for c in range(COLS):
            sheet.write(0, c, "列%d" % (c + 1))
        for r in range(half):
            i = part * half + r
            row = sheet.row(r + 1)
            for c in range(5):
                row.write(c, text(i, c))
            for c in range(5, COLS):
                row.write(c, number(i, c))
            if r % 1000 == 0:
                sheet.flush_row_data()
    book.save(path)


OPENPYXL = """
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for sheet in book.worksheets:
    for row in sheet.iter_rows(values_only=True):
        n += sum(1 for v in row if v is not None)
print(n)
"""

XLRD = """
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
n = 0
for sheet in book.sheets():
    for r in range(sheet.nrows):
        n += sum(1 for v in sheet.row_values(r) if v != '')
print(n)
"""


def run(command):
    """Best of three: seconds and peak resident memory (MB)."""
    best = None
    peak = 0
    for _ in range(3):
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), process.stderr.read().decode()))
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, usage.ru_maxrss / 1024)
    return best, peak


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "bin")
    cli = os.path.join(bin_dir, "orvalis-cli")
    with tempfile.TemporaryDirectory() as folder:
        xlsx = os.path.join(folder, "bench.xlsx")
        xls = os.path.join(folder, "bench.xls")
        # Written by a child: a forked child starts with its parent's memory,
        # which would count in every reader's peak if this process grew.
        subprocess.run([sys.executable, __file__, "--write", xlsx, xls], check=True)
        env_home = os.path.join(folder, "home")
        os.environ["ORVALIS_HOME"] = env_home

        def ours(path):
            connection = (
                "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Extended Properties=\"Excel 8.0;Hdr=Yes;\"" % path
            )
            return [cli, "columns", connection, "bench$"]

        print("file  size(MB)  reader                       seconds  peak MB")
        for label, path, rows in (
            (".xlsx", xlsx, [("orvalis-cli", ours(xlsx)), ("openpyxl (read-only)", [sys.executable, "-c", OPENPYXL, xlsx])]),
            (".xls", xls, [("orvalis-cli", ours(xls)), ("xlrd", [sys.executable, "-c", XLRD, xls])]),
        ):
            size = os.path.getsize(path) / (1024 * 1024)
            for name, command in rows:
                seconds, peak = run(command)
                print("%-5s %8.1f  %-26s %9.2f %8.0f" % (label, size, name, seconds, peak))
        print("load average: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--write":
        write_xlsx(sys.argv[2])
        write_xls(sys.argv[3])
    else:
        main()
