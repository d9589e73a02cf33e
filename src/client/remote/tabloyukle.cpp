/*
 * Loads a wire table into a dataset, formats its float columns, and returns the row count.
 */
#include "tabloyukle.h"

#include "remote/dataset.h"

namespace korvan::client {

int TabloyuYukle(DataSet &hedef, const wire::Table &tablo)
{
    hedef.loadFromTable(tablo);
    FloatFormatla(hedef);
    return hedef.recordCount();
}

} // namespace korvan::client
