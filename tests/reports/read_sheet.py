#!/usr/bin/python3
# Reads a spreadsheet file with a reader the project did not write and prints its cells as JSON:
# a list of rows, each a list of cells, each null (empty), ["s", text], ["n", number] or
# ["d", day number] (a date cell, days since 30 December 1899). With --libreoffice the file is
# first opened and saved again by LibreOffice Calc.
import datetime
import json
import sys

arguments = sys.argv[1:]
via_libreoffice = "--libreoffice" in arguments
path = [a for a in arguments if a != "--libreoffice"][0]
if via_libreoffice:
    # LibreOffice Calc reads the file as it is (under the caller's locale) and saves what it
    # understood as .xlsx: a value it misread (a time of day lost, a number refused) stays
    # misread in the copy, which is then read like any .xlsx.
    import os
    import subprocess
    import tempfile
    out = tempfile.mkdtemp()
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to",
                    "xlsx:Calc MS Excel 2007 XML", "--outdir", out, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    path = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".xlsx")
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
            elif isinstance(value, datetime.time):
                # A date cell below one day: a time of day.
                seconds = value.hour * 3600 + value.minute * 60 + value.second
                cells.append(["d", (seconds + value.microsecond / 1e6) / 86400.0])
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
            elif cell.ctype == xlrd.XL_CELL_DATE:
                cells.append(["d", float(cell.value)])
            else:
                cells.append(["n", float(cell.value)])
        rows.append(cells)
json.dump(rows, sys.stdout, ensure_ascii=False)
