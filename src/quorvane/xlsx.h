#pragma once
// A small XLSX reader: sheets in workbook order with the values of their cells (formula
// cells as their stored results).
#include <QString>
#include <vector>

#include "zuvo/json.h"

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

// "B3" -> row 2, col 1; false for anything else.
bool parse_address(const QString& ref, int* row, int* col);

}  // namespace quorvane::xlsx
