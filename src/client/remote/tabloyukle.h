#pragma once
// A tabular result into a client dataset.

#include "table.h"

namespace korvan::client {

class DataSet;

// Replaces the dataset's columns and rows with the table's and gives its
// floating-point columns the money format; returns the number of rows.
int TabloyuYukle(DataSet &hedef, const wire::Table &tablo);

} // namespace korvan::client
