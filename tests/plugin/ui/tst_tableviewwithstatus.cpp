// The panel table: what it tells while the mouse moves over it, and which drags it takes.

#include "ui/ItemRoles.h"
#include "ui/TableViewWithStatus.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

class tst_TableViewWithStatus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pModel = std::make_unique<QStandardItemModel>(2, 3);
        for (int iRow = 0; iRow < 2; ++iRow)
            for (int iColumn = 0; iColumn < 3; ++iColumn)
                m_pModel->setItem(iRow, iColumn,
                                  new QStandardItem(QStringLiteral("%1/%2").arg(iRow).arg(iColumn)));
        m_pModel->item(1, 2)->setData(true, CorvaneDevicePlugin::kRoleStatusMark);
        m_pModel->item(0, 1)->setData(false, CorvaneDevicePlugin::kRoleStatusMark);
        m_pView = std::make_unique<CTableViewWithStatus>();
        m_pView->setModel(m_pModel.get());
        m_pView->resize(400, 300);
        m_pView->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pView.get()));
        QVERIFY(m_pView->hasMouseTracking());
        QVERIFY(m_pView->acceptDrops());
    }
    void cleanup()
    {
        m_pView.reset();
        m_pModel.reset();
    }

    // Every move tells: "on" with the cell for a marked cell (again while the pointer stays there),
    // "leave" for an unmarked one, a cell marked false, and the empty space below the rows.
    void mouseMovesTellTheStatusMark()
    {
        QSignalSpy spyOn(m_pView.get(), &CTableViewWithStatus::SignalModelIndexMouseOn);
        QSignalSpy spyLeave(m_pView.get(), &CTableViewWithStatus::SignalModelIndexMouseLeave);
        const QModelIndex miMarked = m_pModel->index(1, 2);
        const QPoint ptMarked = m_pView->visualRect(miMarked).center();
        Move(ptMarked);
        Move(ptMarked + QPoint(1, 0));
        QCOMPARE(spyOn.count(), 2);
        QCOMPARE(spyOn.at(1).at(0).value<QModelIndex>(), miMarked);
        QCOMPARE(spyLeave.count(), 0);

        Move(m_pView->visualRect(m_pModel->index(0, 0)).center());
        Move(m_pView->visualRect(m_pModel->index(0, 1)).center());
        Move(QPoint(10, m_pView->viewport()->height() - 5)); // below the last row
        QCOMPARE(spyLeave.count(), 3);
        QCOMPARE(spyOn.count(), 2);
    }

    // Only this application's drags with the format are taken; the format's content is not read.
    void takesOnlyOwnDragsWithTheFormat_data()
    {
        QTest::addColumn<bool>("bFromThisApplication");
        QTest::addColumn<QString>("strFormat");
        QTest::addColumn<bool>("bTaken");
        QTest::newRow("own drag with the format") << true << "DeviceMrg/Drag" << true;
        QTest::newRow("another application's, with the format") << false << "DeviceMrg/Drag" << false;
        QTest::newRow("own drag without it") << true << "text/plain" << false;
    }
    void takesOnlyOwnDragsWithTheFormat()
    {
        QFETCH(bool, bFromThisApplication);
        QFETCH(QString, strFormat);
        QFETCH(bool, bTaken);
        QMimeData mime;
        mime.setData(strFormat, QByteArray());
        QCOMPARE(CTableViewWithStatus::IsTakenDrag(&mime, bFromThisApplication ? m_pView.get() : nullptr),
                 bTaken);
    }

    // A drag that arrives from outside (events without a source, as another application's are) is
    // ignored on enter, move and drop even with the format; the model is left alone.
    void ignoresForeignDragEvents()
    {
        QSignalSpy spyDrop(m_pView.get(), &CTableViewWithStatus::SignalOnlineDeviceDrop);
        QMimeData mime;
        mime.setData(QLatin1String(CTableViewWithStatus::kDragFormat), QByteArrayLiteral("1"));
        const QPoint pt = m_pView->visualRect(m_pModel->index(0, 0)).center();
        QWidget* pViewport = m_pView->viewport();

        QDragEnterEvent enter(pt, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &enter);
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(pt, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(pt, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(spyDrop.count(), 0);
        QCOMPARE(m_pModel->rowCount(), 2);
    }

private:
    void Move(const QPoint& ptViewport)
    {
        QMouseEvent event(QEvent::MouseMove, ptViewport, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_pView->viewport(), &event);
    }

    std::unique_ptr<QStandardItemModel> m_pModel;
    std::unique_ptr<CTableViewWithStatus> m_pView;
};

QTEST_MAIN(tst_TableViewWithStatus)
#include "tst_tableviewwithstatus.moc"
