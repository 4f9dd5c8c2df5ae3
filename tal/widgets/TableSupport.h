// Helpers of the program's tables. Tables keep their cells by position: a row is inserted by
// growing the table and moving the new last row into place, and removed by moving it last and
// cutting it off. Also the one way a window fills a cell it loaded from the model, and column
// widths that follow the table's width.
#pragma once

#include "tal/widgets/TalTextitem.h"

#include <functional>
#include <string>

namespace tal {

class htable;
class TalTable;

// Adds an empty row after the given one; -1 adds it at the top.
void insertRowAfter(htable *table, int row);

// Removes a row: the rows below move up. A row outside the table is left alone.
void removeRow(htable *table, int row);

// The cell shows and stores the text, not modified, in the normal colour.
void showStoredCell(TalTable *table, int row, int column, const std::string &text, int help = -1,
                    FieldHelpFunction function = nullptr);

// Runs fit now and whenever the table's size changes: column widths that are parts of the
// table's width follow it. Tables of rows that need no row titles show no row header.
void followTableWidth(htable *table, std::function<void()> fit, bool rowHeader = false);

} // namespace tal
