#pragma once
// Exposes a DataSet to item views: one column per dataset column, one row per record.
// Qt::DisplayRole is the formatted Turkish text, RawValueRole (Qt::UserRole) the raw value.

#include "remote/dataset.h"

#include <QAbstractTableModel>

namespace korvan::client {

class DataSetModel : public QAbstractTableModel, private DataSetObserver
{
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole,
        ColumnNameRole, // header data: the dataset column name
    };

    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSetModel() override;

    DataSet *dataSet() const { return m_dataSet; }
    // Points the model at another dataset (a model reset).
    void setDataSet(DataSet *dataSet);

    // detach(): the views show nothing and the dataset may be filled (also on a worker thread);
    // the model ignores its change notices until attach(), which shows the new content. Both
    // are model resets.
    void detach();
    void attach();
    bool isAttached() const { return m_attached; }

    int columnIndex(QStringView name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // EditRole / RawValueRole write the raw value into the dataset.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void dataSetAboutToReset() override;
    void dataSetReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void rowChanged(int row) override;
    void displayFormatChanged() override;
    void dataSetDestroyed() override;

    DataSet *m_dataSet = nullptr;
    bool m_attached = true;
};

} // namespace korvan::client
