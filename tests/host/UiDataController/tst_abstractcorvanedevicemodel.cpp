// A panel's model base: the panel's notifications, told on another thread, reach a receiver on
// the model's thread as events of type kind + 1 with their error pair, in their order; and the
// state icons the panel models use are one shared icon per path.

#include <UiDataController/AbstractCorvaneDeviceModel.h>

#include <QAbstractItemModelTester>
#include <QThread>
#include <QtTest>

#include <thread>
#include <vector>

using UiDataController::CAbstractCorvaneDeviceModel;
using UiDataController::CCorvaneDeviceEvent;
using Notification = nolvek::IAbstractCorvaneDeviceObserver::Param;

namespace
{

// The inherited constructor lets a test hand the device ID straight to the base; GetModelText is
// the one override, and its empty text is read by no test here.
class CTestDeviceModel : public CAbstractCorvaneDeviceModel
{
public:
    using CAbstractCorvaneDeviceModel::CAbstractCorvaneDeviceModel;
    std::string GetModelText() const override { return std::string(); }
};

// One slot call appends to both vectors, so entry i of vecThreads is the thread that delivered
// entry i of vecEvents. There is no lock: the slot and the checks both run on the test main
// thread.
class CReceiver : public QObject
{
    Q_OBJECT
public:
    std::vector<CCorvaneDeviceEvent> vecEvents;
    std::vector<QThread*> vecThreads;

public slots:
    void OnCorvaneDeviceEvent(const UiDataController::CCorvaneDeviceEvent& eventDevice)
    {
        vecEvents.push_back(eventDevice);
        vecThreads.push_back(QThread::currentThread());
    }
};

// The device ID is fixed at 77, the ID the test gives its model; an element ID of -1 stands unless
// a case sets its own.
Notification Make(int32_t iKind, int32_t iErrorKind = 0, int32_t iErrorCode = 0, int32_t iElementID = -1)
{
    Notification param;
    param.idDevice = 77;
    param.iKind = iKind;
    param.iErrorKind = iErrorKind;
    param.iErrorCode = iErrorCode;
    param.iElementID = iElementID;
    return param;
}

} // namespace

class tst_AbstractCorvaneDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void notificationsArriveAsEventsOnTheModelsThread()
    {
        CTestDeviceModel model(77);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        CReceiver receiver;
        // An automatic connection picks direct or queued delivery at each emission by comparing
        // the emitting thread with the receiver's, so the slot runs on the receiver's thread in
        // both cases.
        connect(&model, &CAbstractCorvaneDeviceModel::SignalCorvaneDeviceEvent, &receiver,
                &CReceiver::OnCorvaneDeviceEvent, Qt::AutoConnection);
        QCOMPARE(model.GetID(), nolvek::ID(77));
        QCOMPARE(model.GetDeviceCategoty(), CAbstractCorvaneDeviceModel::kDeviceCategory);

        // Kinds 0, 1, 1, 2, 7, 10, 15 must arrive as types 1, 2, 2, 3, 8, 11, 16. The two of kind
        // 1 differ only in their error code, 11 and then 0, so merging or swapping them would
        // show.
        const std::vector<Notification> vecSent{Make(0), Make(1, 18, 11),    Make(1, 18, 0), Make(2),
                                                Make(7), Make(10, 0, 0, 42), Make(15, 1, 7)};
        // The model's thread keeps handling events while the notifications come, as the
        // user-interface thread does while the notification loop runs.
        std::thread sender(
            [&model, &vecSent]
            {
                for (const Notification& param : vecSent)
                    model.UpdateCorvaneDeviceState(param);
            });
        // Waiting comes before the join because this macro runs the event loop, which delivers the
        // queued events while the sender is still working.
        QTRY_COMPARE(receiver.vecEvents.size(), vecSent.size());
        sender.join();
        for (size_t i = 0; i < vecSent.size(); ++i)
        {
            const CCorvaneDeviceEvent& eventDevice = receiver.vecEvents[i];
            QCOMPARE(eventDevice.idDevice, nolvek::ID(77));
            QCOMPARE(eventDevice.GetEventType(), vecSent[i].iKind + 1);
            QCOMPARE(eventDevice.GetFirstValue(), vecSent[i].iErrorKind);
            QCOMPARE(eventDevice.GetSecondValue(), vecSent[i].iErrorCode);
            QCOMPARE(eventDevice.iElementID, vecSent[i].iElementID);
            QCOMPARE(receiver.vecThreads[i], QThread::currentThread());
        }
    }

    void stateIconsAreSharedPerPath()
    {
        const QString strOffline = QStringLiteral(":/Nolvek/Icon/Images/Public/Icon/NetworkOffline.png");
        const QIcon iconFirst = UiDataController::CDeviceIcon::DeviceIcon(strOffline);
        QVERIFY(!iconFirst.isNull());
        // Equal cache keys mean that both icons share the same data, not merely the same picture.
        QCOMPARE(UiDataController::CDeviceIcon::DeviceIcon(strOffline).cacheKey(), iconFirst.cacheKey());
        // A QIcon built straight from a missing file's name is not null, so a null answer means
        // the path was checked first.
        QVERIFY(
            UiDataController::CDeviceIcon::DeviceIcon(QStringLiteral(":/Nolvek/NoSuchImage.png")).isNull());
    }
};

// Icons need a GUI application object, hence not the guiless main.
QTEST_MAIN(tst_AbstractCorvaneDeviceModel)
#include "tst_abstractcorvanedevicemodel.moc"
