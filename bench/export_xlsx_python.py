"""The reference for bench_export_xlsx: the same 100,000 x 10 cells written
with Python's xlsxwriter (Debian python3-xlsxwriter) in constant-memory mode,
with a border format and a number format as the workbook writer uses.
Prints the best of three writing times in milliseconds."""
import os
import tempfile
import time

import xlsxwriter

ROWS = 100000
texts = [["品名%d-%d" % (i % 977, c) for c in range(1, 6)] for i in range(ROWS)]
numbers = [[float(i * c) for c in range(6, 11)] for i in range(ROWS)]
best = None
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "bench.xlsx")
    for _ in range(3):
        start = time.perf_counter()
        book = xlsxwriter.Workbook(path, {"constant_memory": True})
        sheet = book.add_worksheet("bench")
        text_format = book.add_format({"font_size": 9, "border": 1, "valign": "vcenter"})
        number_format = book.add_format({"font_size": 9, "border": 1, "valign": "vcenter", "num_format": "#,###"})
        for c in range(10):
            sheet.set_column(c, c, 11)
            sheet.write_string(0, c, "列%d" % (c + 1), text_format)
        for i in range(ROWS):
            row_texts = texts[i]
            row_numbers = numbers[i]
            for c in range(5):
                sheet.write_string(i + 1, c, row_texts[c], text_format)
            for c in range(5):
                sheet.write_number(i + 1, c + 5, row_numbers[c], number_format)
        book.close()
        elapsed = (time.perf_counter() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    size = os.path.getsize(path)
print("python xlsxwriter: %d rows x 10 columns: %.0f ms (file %d bytes)" % (ROWS, best, size))
