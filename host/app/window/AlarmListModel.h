#pragma once
// CAlarmListModel is the host window's alarm list: one row per alarm the host received, newest
// first (time received, panel, zone, event and its text), at most a capacity of rows: the oldest
// go as new ones come. Rows come in batches, each batch one insertion (and at most one removal),
// so a stream of a thousand alarms a second costs the view a few updates a second, not a thousand.
//
//   CAlarmListModel model;                 // the newest 10,000
//   tableView.setModel(&model);
//   model.AddBatch({row1, row2});          // row2 came last: it is row 0 now
//
// Times are kept as milliseconds since the epoch and shown as local time when a row is painted.
//
// Thread rules: the user-interface thread only, as every item model.

#include <QAbstractTableModel>
#include <QString>

#include <deque>
#include <vector>

namespace NolvekHost
{

class CAlarmListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        kColumnReceived = 0,
        kColumnPanel = 1,
        kColumnZone = 2,
        kColumnEvent = 3,
        kColumnCount = 4,
    };

    static constexpr int kDefaultCapacity = 10000;

    struct SRow
    {
        qint64 iReceivedMs = 0;
        QString strPanel;
        QString strZone;
        QString strEvent;
        // The text as the plug-in handed it, for the tooltip.
        QString strRaw;
    };

    explicit CAlarmListModel(int iCapacity = kDefaultCapacity, QObject* pParent = nullptr);
    ~CAlarmListModel() override;

    // The rows in the order they came (the last one becomes row 0).
    void AddBatch(std::vector<SRow> vecRows);
    const SRow& Row(int iRow) const { return m_rows[static_cast<size_t>(iRow)]; }
    int GetCapacity() const { return m_iCapacity; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation,
                        int iRole = Qt::DisplayRole) const override;

private:
    const int m_iCapacity;
    // Newest first.
    std::deque<SRow> m_rows;
};

} // namespace NolvekHost
