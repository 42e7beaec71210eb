#pragma once
// A small XLSX reader: sheets in workbook order with the values of their cells (formula
// cells as their stored results); and how a workbook written with libxlsxwriter is put in place.
#include <QString>
#include <vector>

#include "zuvo/json.h"

typedef struct lxw_workbook lxw_workbook;

namespace zuvo {
class OutputFile;
}

namespace quorvane::xlsx {

struct Cell {
    int row = 0;  // 0-based
    int col = 0;
    zuvo::Json value;  // number, text or boolean
};

struct Sheet {
    QString title;
    std::vector<Cell> cells;  // row by row, left to right
};

// Throws std::runtime_error when the file is not a readable XLSX workbook.
std::vector<Sheet> read_workbook(const QString& path);

// Closes the workbook, written into the part of `out` (opened), freeing it whatever happens;
// throws std::runtime_error with the system's reason ("[Errno 28] ...") or the library's.
// The caller then puts `out` in place.
void close_into(lxw_workbook* wb, zuvo::OutputFile& out);

// "B3" -> row 2, col 1; false for anything else.
bool parse_address(const QString& ref, int* row, int* col);

}  // namespace quorvane::xlsx
