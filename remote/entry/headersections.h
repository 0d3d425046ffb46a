#pragma once
// The column header of the browse and the grid.
#include <QHeaderView>

// Keeps the header's smallest section width as the style gives it now, as a number of its own.
// Unset, the header asks the style and the font for it again for every section each time it places
// its sections (at every column added, resized or renamed, with the last section stretched): a
// server adding columns paid for every column before each one (5,000 browse columns took 42 s).
inline void fixMinimumSectionSize(QHeaderView* header) { header->setMinimumSectionSize(header->minimumSectionSize()); }
