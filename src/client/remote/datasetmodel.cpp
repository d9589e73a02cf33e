/*
 * Adapts a DataSet to Qt's table model. The model registers itself as the dataset's observer and
 * turns each change notice into the matching begin/end model calls or dataChanged signals, while
 * reads and writes go straight to the dataset by row and column index. One flag gates everything:
 * while detached, counts are zero, data is empty and notices are ignored, so the dataset can be
 * refilled without views seeing half-done states. When the dataset is destroyed the pointer is
 * cleared, which is why every accessor also checks it for null.
 */
#include "remote/datasetmodel.h"

namespace korvan::client {

// Registers only for a non-null dataset, so a model built on nullptr stays empty until
// setDataSet().
DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    if (m_dataSet)
        m_dataSet->addObserver(this);
}

// Unregisters so the dataset never calls back into a destroyed model.
DataSetModel::~DataSetModel()
{
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

// Passing the current dataset returns without a reset.
void DataSetModel::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // The reset brackets the observer swap, so views drop the old dataset's rows before the
    // pointer changes and re-read everything from the new one afterwards.
    beginResetModel();
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    endResetModel();
}

void DataSetModel::detach()
{
    // Returns early when already detached, so repeated calls do not cause extra resets.
    if (!m_attached)
        return;
    beginResetModel();
    // The flag flips between begin and end, so that after endResetModel() views re-query and get
    // zero rows and columns.
    m_attached = false;
    endResetModel();
}

void DataSetModel::attach()
{
    if (m_attached)
        return;
    beginResetModel();
    // After endResetModel() views re-read and show whatever was loaded into the dataset while
    // detached.
    m_attached = true;
    endResetModel();
}

int DataSetModel::columnIndex(QStringView name) const
{
    // Gives -1, the dataset's own "absent" value, when detached or without a dataset.
    return m_dataSet && m_attached ? m_dataSet->columnIndex(name) : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent always gives 0, keeping the model a flat table.
    if (parent.isValid() || !m_attached || !m_dataSet)
        return 0;
    return m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_attached || !m_dataSet)
        return 0;
    return m_dataSet->columnCount();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_attached || !m_dataSet)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // DisplayRole is the formatted text, e.g. 1234.5 in a money column shows as "1.234,50".
        return m_dataSet->displayText(index.row(), index.column());
    case Qt::EditRole:
    case RawValueRole:
        // Both roles return the raw value, so an editor starts from 1234.5 and not from the
        // formatted text.
        return m_dataSet->value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Integer and floating-point columns are right-aligned; every other type is left-aligned.
        switch (m_dataSet->column(index.column()).type) {
        case wire::ColumnType::Int32:
        case wire::ColumnType::Int64:
        case wire::ColumnType::Double:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only in-range horizontal sections with DisplayRole or ColumnNameRole get the column name;
    // everything else falls back to the base class.
    if (orientation == Qt::Horizontal && m_attached && m_dataSet && section >= 0 &&
        section < m_dataSet->columnCount() && (role == Qt::DisplayRole || role == ColumnNameRole))
        return m_dataSet->column(section).name;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole and RawValueRole are accepted; any other role returns false without touching
    // the dataset.
    if (!index.isValid() || !m_attached || !m_dataSet ||
        (role != Qt::EditRole && role != RawValueRole))
        return false;
    // The dataset's notice emits dataChanged.
    return m_dataSet->setValue(index.row(), index.column(), value);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsEditable is not set, so views do not open editors themselves; setData() still writes
    // when it is called directly.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DataSetModel::dataSetAboutToReset()
{
    // Each begin call here is matched by its end call in the paired notice; both are skipped
    // together while detached.
    if (m_attached)
        beginResetModel();
}

void DataSetModel::dataSetReset()
{
    if (m_attached)
        endResetModel();
}

void DataSetModel::rowsAboutToBeInserted(int first, int last)
{
    // Rows are inserted under the root index because the model has no hierarchy.
    if (m_attached)
        beginInsertRows({}, first, last);
}

void DataSetModel::rowsInserted()
{
    if (m_attached)
        endInsertRows();
}

void DataSetModel::rowsAboutToBeRemoved(int first, int last)
{
    if (m_attached)
        beginRemoveRows({}, first, last);
}

void DataSetModel::rowsRemoved()
{
    if (m_attached)
        endRemoveRows();
}

void DataSetModel::rowChanged(int row)
{
    // Marks the whole row, first to last column; with no columns the notice is dropped because
    // index(row, -1) would be invalid.
    if (m_attached && m_dataSet->columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, m_dataSet->columnCount() - 1));
}

void DataSetModel::displayFormatChanged()
{
    if (!m_attached)
        return;
    // rowCount() and columnCount() use the default root parent, so they give the dataset's counts.
    const int rows = rowCount();
    const int cols = columnCount();
    // Only DisplayRole is named, because a format change leaves the raw values as they were.
    if (rows > 0 && cols > 0)
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1), {Qt::DisplayRole});
    // Sent even with no columns: qMax turns the range 0..-1 into 0..0.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, cols - 1));
}

} // namespace korvan::client

namespace korvan::client {

// Once the pointer is cleared, every accessor returns empty or zero.
void DataSetModel::dataSetDestroyed()
{
    // While detached this may run on the worker that drops the last reference: no signals then.
    if (!m_attached) {
        m_dataSet = nullptr;
        return;
    }
    // While attached, the reset makes views drop their indexes before the pointer goes away.
    beginResetModel();
    m_dataSet = nullptr;
    endResetModel();
}

} // namespace korvan::client
