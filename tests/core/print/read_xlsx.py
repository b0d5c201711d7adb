"""Reads a workbook back and prints what the print tests check, as JSON."""
import json
import sys

import zipfile

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames}
ws = book.worksheets[0]
out["merged"] = sorted(str(r) for r in ws.merged_cells.ranges)
out["print_titles"] = ws.print_title_rows
out["header"] = {
    "left": ws.oddHeader.left.text,
    "center": ws.oddHeader.center.text,
    "right": ws.oddHeader.right.text,
}
out["widths"] = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
out["paper"] = ws.page_setup.paperSize
out["orientation"] = ws.page_setup.orientation
out["fit_width"] = ws.page_setup.fitToWidth
out["fit_height"] = ws.page_setup.fitToHeight
out["fit_to_page"] = bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage)
out["breaks"] = [b.id for b in ws.row_breaks.brk]
out["header_height"] = ws.row_dimensions[1].height
out["default_height"] = ws.sheet_format.defaultRowHeight
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.fill.fill_type:
            continue
        cells[c.coordinate] = {
            "value": c.value,
            "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None,
            "format": c.number_format,
            "top": c.border.top.style,
            "bottom": c.border.bottom.style,
            "left": c.border.left.style,
            "right": c.border.right.style,
        }
out["cells"] = cells
out["max_row"] = ws.max_row
# Pictures are counted in the package itself (reading them needs more
# than openpyxl).
with zipfile.ZipFile(sys.argv[1]) as package:
    out["media"] = sorted(n for n in package.namelist() if n.startswith("xl/media/"))
    out["drawing_rels"] = sorted(n for n in package.namelist() if n.startswith("xl/worksheets/_rels/"))
print(json.dumps(out, ensure_ascii=False, default=str))
