// The device-manager model bases: notifications from any thread become rows on the model's own
// thread, in their order, with a burst of additions shown as one insertion; device models are made
// by the subclass on the model's thread, owned by the model and deleted with their rows.

#include <UiDataController/AbstractCorvaneDeviceMgrModel.h>

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>

#include <memory>
#include <set>
#include <thread>
#include <vector>

using UiDataController::CAbstractCorvaneDeviceMgrModel;
using Change = nolvek::IAbstractCorvaneDeviceManagerObserver::Param;

namespace
{

constexpr nolvek::ID kNoSuchDevice = 404;

// Makes one row per device, its text the device's ID; there is no device kNoSuchDevice.
class CTestMgrModel : public CAbstractCorvaneDeviceMgrModel
{
public:
    CTestMgrModel() { setColumnCount(1); }

    QAbstractItemModel* CreateExtraModel(int32_t) override { return nullptr; }
    QAbstractItemModel* CreateDeviceModel(nolvek::ID id) override
    {
        vecCreated.push_back(id);
        if (QThread::currentThread() != thread())
            ++iCreatedOffThread;
        if (id == kNoSuchDevice)
            return nullptr;
        auto* pModel = new QStandardItemModel(bParentless ? nullptr : this);
        pModel->appendRow(new QStandardItem(QString::number(id)));
        return pModel;
    }

    std::vector<nolvek::ID> vecCreated;
    int iCreatedOffThread = 0;
    bool bParentless = false;
};

QStringList Rows(const QAbstractItemModel& model)
{
    QStringList listRows;
    for (int iRow = 0; iRow < model.rowCount(); ++iRow)
        listRows << model.index(iRow, 0).data().toString();
    return listRows;
}

// A model under the tester, and spies on its insertions and removals.
struct CWatched
{
    CTestMgrModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy spyInserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy spyRemoved{&model, &QAbstractItemModel::rowsRemoved};
};

} // namespace

class tst_AbstractCorvaneDeviceMgrModel : public QObject
{
    Q_OBJECT

private slots:
    // Each script is applied on the model's thread; "+n" adds device n, "-n" removes it, "?n" is a
    // notification of an unknown kind, "|" applies what came so far (a batch ends there).
    void batches_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<QString>("created");
        QTest::newRow("additions in their order, one insertion")
            << "+3 +1 +2" << QStringList{"3", "1", "2"} << 1 << "3 1 2";
        QTest::newRow("added and removed in one batch") << "+5 -5" << QStringList{} << 1 << "5";
        QTest::newRow("removed and added again") << "+5 -5 +5" << QStringList{"5"} << 2 << "5 5";
        QTest::newRow("removal of an ID never added") << "-9 +7" << QStringList{"7"} << 1 << "7";
        QTest::newRow("duplicate addition in one batch") << "+1 +1" << QStringList{"1"} << 1 << "1";
        QTest::newRow("duplicate addition across batches")
            << "+1 | +1 +2" << QStringList{"1", "2"} << 2 << "1 2";
        QTest::newRow("unknown kind ignored") << "?4 +1 ?1" << QStringList{"1"} << 1 << "1";
        QTest::newRow("no device for an ID") << "+404 +1" << QStringList{"1"} << 1 << "404 1";
        QTest::newRow("a removal splits the additions")
            << "+1 +2 -1 +3 +4" << QStringList{"2", "3", "4"} << 2 << "1 2 3 4";
    }
    void batches()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        QFETCH(int, insertions);
        QFETCH(QString, created);
        CWatched watched;
        for (const QString& strStep : script.split(' '))
        {
            if (strStep == "|")
            {
                watched.model.ApplyPendingChanges();
                continue;
            }
            const int iKind = strStep[0] == '+' ? 0 : strStep[0] == '-' ? 1 : 7;
            watched.model.UpdateCorvaneDeviceMgrState(Change{iKind, strStep.mid(1).toUInt()});
        }
        watched.model.ApplyPendingChanges();
        QCOMPARE(Rows(watched.model), rows);
        QCOMPARE(watched.spyInserted.count(), insertions);
        QStringList listCreated;
        for (nolvek::ID id : watched.model.vecCreated)
            listCreated << QString::number(id);
        QCOMPARE(listCreated.join(' '), created);
        QCOMPARE(watched.model.KeyCount(), rows.size());

        // The queued wake-up finds nothing left to do.
        QCoreApplication::processEvents();
        QCOMPARE(Rows(watched.model), rows);
    }

    void burstFromAnotherThreadIsOneInsertion()
    {
        CWatched watched;
        std::thread(
            [&watched]
            {
                for (nolvek::ID id = 1; id <= 256; ++id)
                    watched.model.UpdateCorvaneDeviceMgrState(Change{0, id});
            })
            .join();
        QCOMPARE(watched.model.rowCount(), 0);

        QTRY_COMPARE(watched.model.rowCount(), 256);
        QCOMPARE(watched.spyInserted.count(), 1);
        QCOMPARE(watched.spyInserted.at(0).at(2).toInt(), 255);
        QCOMPARE(watched.model.iCreatedOffThread, 0);
        QStringList listExpected;
        for (int iID = 1; iID <= 256; ++iID)
            listExpected << QString::number(iID);
        QCOMPARE(Rows(watched.model), listExpected);

        std::thread(
            [&watched]
            {
                for (nolvek::ID id = 2; id <= 256; id += 2)
                    watched.model.UpdateCorvaneDeviceMgrState(Change{1, id});
            })
            .join();
        QTRY_COMPARE(watched.model.rowCount(), 128);
        QCOMPARE(watched.model.index(127, 0).data().toString(), QStringLiteral("255"));
    }

    void notificationsWhileTheModelThreadRuns()
    {
        // The sender does not wait for the model: batches end wherever the model's thread wakes,
        // and the rows still follow the notifications' order. Device 1000 comes last, so once its
        // row shows, everything before it has been applied.
        CWatched watched;
        std::thread sender(
            [&watched]
            {
                for (nolvek::ID id = 1; id <= 400; ++id)
                {
                    watched.model.UpdateCorvaneDeviceMgrState(Change{0, id});
                    if (id % 3 == 0)
                        watched.model.UpdateCorvaneDeviceMgrState(Change{1, id - 1});
                }
                watched.model.UpdateCorvaneDeviceMgrState(Change{0, 1000});
            });
        QTRY_VERIFY(watched.model.rowCount() > 0 &&
                    watched.model.index(watched.model.rowCount() - 1, 0).data().toString() == "1000");
        sender.join();
        QStringList listExpected;
        for (int iID = 1; iID <= 400; ++iID)
        {
            if (iID % 3 != 2)
                listExpected << QString::number(iID);
        }
        listExpected << "1000";
        QCOMPARE(Rows(watched.model), listExpected);
        QCOMPARE(watched.model.iCreatedOffThread, 0);
    }

    void deviceModelsBelongToTheModel()
    {
        CWatched watched;
        CTestMgrModel& model = watched.model;
        model.bParentless = true;
        model.AddDeviceModel(1);
        model.AddDeviceModels({2, 3, 2, kNoSuchDevice});
        QCOMPARE(Rows(model), QStringList({"1", "2", "3"}));
        QCOMPARE(watched.spyInserted.count(), 2);
        QPointer<QAbstractItemModel> ptrTwo = model.GetKeyModel(2);
        QCOMPARE(ptrTwo->parent(), &model);

        model.AddDeviceModel(2);
        QCOMPARE(model.vecCreated, std::vector<nolvek::ID>({1, 2, 3, kNoSuchDevice}));

        QVERIFY(model.RemoveDeviceModel(2));
        QVERIFY(ptrTwo.isNull());
        QCOMPARE(Rows(model), QStringList({"1", "3"}));
        QVERIFY(!model.RemoveDeviceModel(2));
        QVERIFY(!model.RemoveDeviceModel(kNoSuchDevice));
    }

    void pendingWakeUpDiesWithTheModel()
    {
        auto upModel = std::make_unique<CTestMgrModel>();
        std::thread([&upModel] { upModel->UpdateCorvaneDeviceMgrState(Change{0, 1}); }).join();
        QPointer<QAbstractItemModel> ptrModel = upModel.get();
        upModel.reset();
        QCoreApplication::processEvents();
        QVERIFY(ptrModel.isNull());
    }
};

QTEST_GUILESS_MAIN(tst_AbstractCorvaneDeviceMgrModel)
#include "tst_abstractcorvanedevicemgrmodel.moc"
