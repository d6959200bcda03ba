#!/usr/bin/python3
# Reads a spreadsheet file with a reader the project did not write and prints its cells as JSON:
# a list of rows, each a list of cells, each null (empty), ["s", text], ["n", number] or
# ["d", day number] (a date cell, days since 30 December 1899).
import datetime
import json
import sys

path = sys.argv[1]
rows = []
if path.lower().endswith(".xlsx"):
    import openpyxl
    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    epoch = datetime.datetime(1899, 12, 30)
    for row in sheet.iter_rows(values_only=True):
        cells = []
        for value in row:
            if value is None:
                cells.append(None)
            elif isinstance(value, datetime.datetime):
                cells.append(["d", (value - epoch).total_seconds() / 86400.0])
            elif isinstance(value, str):
                cells.append(["s", value])
            else:
                cells.append(["n", float(value)])
        rows.append(cells)
else:
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    for r in range(sheet.nrows):
        cells = []
        for cell in sheet.row(r):
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                cells.append(None)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append(["s", cell.value])
            else:
                cells.append(["n", float(cell.value)])
        rows.append(cells)
json.dump(rows, sys.stdout, ensure_ascii=False)
