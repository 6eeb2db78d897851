// The zone, area and output delegates as the host holds them: the values of the element's panel
// beside the element, and their fallbacks once the panel has let the element go; the records they
// fill; renames, status bits and visibility carried through them; a removed element refusing its
// changes with (0, 2); and the device-login test.

#include "DatabaseTestHome.h"
#include "ElementTestSupport.h"

#include <QtMessageRecorder.h>

#include "logical/delegates/AlarmOutputDelegate.h"
#include "logical/delegates/SubSystemDelegate.h"
#include "logical/delegates/ZoneDelegate.h"
#include "logical/panel/CorvaneDevice.h"

#include <Base/Error.h>
#include <Base/ScopedRefptr.h>

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace CorvaneDevicePlugin;
using namespace ElementTest;
using PanelRef = Base::CScopedRefptr<CCorvaneDevice>;
using ErrorCode = Base::Error::ErrorCode;

namespace
{

constexpr int kPanelID = 3;

DeviceLoginSettings Settings()
{
    DeviceLoginSettings settings;
    settings.LoginMode = 2;
    settings.LoginAddress = "AB12CD34";
    settings.LoginPort = 7700;
    settings.UserName = "tester";
    settings.UserPwd = "123456";
    settings.LoginServerID = "app-secret";
    return settings;
}

PanelRef LoadPanel()
{
    return PanelRef(new CCorvaneDevice(kPanelID, "Home", Settings(), {}, "SN-7"));
}

// What every element delegate reads of its panel, the same for the three kinds.
struct PanelValues
{
    int iDeviceID;
    int iLoginID;
    std::string strDeviceName;
    int iDeviceType;
    nolvek::DeviceLoginSettings loginData;
    int iReserved;
    std::string strSerial;
};

template <class TDelegate> PanelValues ReadPanelValues(TDelegate& delegate)
{
    return {delegate.GetDeviceID(),    delegate.GetLoginID(),   delegate.GetDeviceName(),
            delegate.GetDeviceType(),  delegate.GetLoginData(), delegate.GetDeviceReserved(),
            delegate.GetDeviceSerial()};
}

template <class TDelegate> void VerifyFixedValues(TDelegate& delegate)
{
    QCOMPARE(delegate.GetPluginName(), std::string("CorvaneDevicePlugin"));
    QCOMPARE(delegate.GetDeviceSubType(), 1);
    QVERIFY(!delegate.IsLocalDevice());
    QCOMPARE(delegate.GetDeviceExtraText(), std::string());
    QCOMPARE(delegate.GetDeviceReservedPort(), uint16_t(0));
    QCOMPARE(delegate.GetChannel(), -1);
    QVERIFY(!delegate.GetDeviceReservedFlag1());
    QVERIFY(!delegate.GetDeviceReservedFlag2());
    QCOMPARE(delegate.GetExtraText(), std::string());
}

void VerifyPanelValues(const PanelValues& values, int iExpectedDeviceID, bool bWithPanel)
{
    QCOMPARE(values.iDeviceID, iExpectedDeviceID);
    QCOMPARE(values.iLoginID, -1);
    QCOMPARE(values.strDeviceName, bWithPanel ? std::string("Home") : std::string());
    QCOMPARE(values.iDeviceType, bWithPanel ? 104 : -1);
    QVERIFY(values.loginData == (bWithPanel ? Settings() : nolvek::DeviceLoginSettings()));
    QCOMPARE(values.iReserved, -1);
    QCOMPARE(values.strSerial, bWithPanel ? std::string("SN-7") : std::string());
}

} // namespace

class tst_ElementDelegates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QtMessageRecorder::Install(); }
    void cleanupTestCase() { QtMessageRecorder::Uninstall(); }
    void init()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
        QVERIFY(InsertArea(11, kPanelID, "House", 1) && InsertZone(21, kPanelID, "Hall", 5) &&
                InsertOutput(31, kPanelID, "Siren", 2));
    }
    void cleanup()
    {
        Base::WaitUntilLoopIdle(NotifyLoop());
        m_pHome.reset();
        const QStringList warnings = QtMessageRecorder::TakeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The panel's values as the three kinds read them, then the fallbacks once the panel let its
    // elements go (the delegates keep them alive): a zone names its panel by key only (device ID
    // always -1), areas and outputs by ID.
    void panelValuesAndTheirFallbacks()
    {
        PanelRef srPanel = LoadPanel();
        CZoneDelegate zone(srPanel->FindZone(21));
        CSubSystemDelegate area(srPanel->FindArea(11));
        CAlarmOutputDelegate output(srPanel->FindOutput(31));
        for (bool bWithPanel : {true, false})
        {
            if (!bWithPanel)
                srPanel.reset();
            VerifyPanelValues(ReadPanelValues(zone), -1, bWithPanel);
            VerifyPanelValues(ReadPanelValues(area), bWithPanel ? kPanelID : -1, bWithPanel);
            VerifyPanelValues(ReadPanelValues(output), bWithPanel ? kPanelID : -1, bWithPanel);
            VerifyFixedValues(zone);
            VerifyFixedValues(area);
            VerifyFixedValues(output);
            QCOMPARE(zone.GetDeviceKey(), bWithPanel ? std::to_string(kPanelID) : std::string());
            // The element's own values stay whatever happened to its panel.
            QCOMPARE(zone.GetRegionKey(), std::string("21"));
            QCOMPARE(zone.GetNo(), 5);
            QCOMPARE(zone.GetName(), std::string("Hall"));
            QCOMPARE(area.GetID(), nolvek::ID(11));
            QCOMPARE(area.GetAreaNo(), 1);
            QCOMPARE(area.GetAreaName(), std::string("House"));
            QCOMPARE(output.GetOutputNo(), 2);
            QCOMPARE(output.GetOutputName(), std::string("Siren"));
        }
    }

    // A cloud panel has no device-library login: every kind answers false with (0, 113), with its
    // panel and without.
    void noDeviceLogin()
    {
        PanelRef srPanel = LoadPanel();
        CZoneDelegate zone(srPanel->FindZone(21));
        CSubSystemDelegate area(srPanel->FindArea(11));
        CAlarmOutputDelegate output(srPanel->FindOutput(31));
        for (bool bWithPanel : {true, false})
        {
            if (!bWithPanel)
                srPanel.reset();
            for (nolvek::IAbstractEntity* pDelegate :
                 std::vector<nolvek::IAbstractEntity*>{&zone, &area, &output})
            {
                Base::Error::SetLastError({0, 0});
                const bool bLogin = pDelegate == &zone   ? zone.IsDeviceLogin()
                                    : pDelegate == &area ? area.IsDeviceLogin()
                                                         : output.IsDeviceLogin();
                QVERIFY(!bLogin);
                QCOMPARE(Base::Error::GetLastError(), (ErrorCode{0, 113}));
            }
        }
    }

    // The records: a zone's names its panel by key and carries its login ID; an area's and an
    // output's carry the panel's ID. Without panel the owning-device fields keep the plug-in name, type
    // 104 and sub-type 1, the element part is filled all the same.
    void records()
    {
        PanelRef srPanel = LoadPanel();
        CZoneDelegate zone(srPanel->FindZone(21));
        CSubSystemDelegate area(srPanel->FindArea(11));
        srPanel->FindZone(21)->SetState(true);

        nolvek::RegionInfo region;
        QVERIFY(zone.GetRegionInfo(region));
        QCOMPARE(region.device.strPluginName, std::string("CorvaneDevicePlugin"));
        QCOMPARE(region.device.iDeviceID, -1);
        QCOMPARE(region.device.iLoginID, -1);
        QCOMPARE(region.device.strDeviceName, std::string("Home"));
        QCOMPARE(region.device.iDeviceType, 104);
        QCOMPARE(region.device.iDeviceSubType, 1);
        QCOMPARE(region.device.strSerial, std::string("SN-7"));
        QVERIFY(region.device.loginData == Settings());
        QCOMPARE(region.strDeviceKey, std::to_string(kPanelID));
        QCOMPARE(region.strRegionKey, std::string("21"));
        QCOMPARE(region.iNo, 5);
        QCOMPARE(region.strName, std::string("Hall"));
        QVERIFY(region.bState);
        QCOMPARE(region.iRegionType, 0);

        nolvek::ElementInfo element;
        QVERIFY(area.GetElementInfo(element));
        QCOMPARE(element.device.iDeviceID, kPanelID);
        QCOMPARE(element.device.strDeviceName, std::string("Home"));
        QCOMPARE(element.idElement, nolvek::ID(11));
        QCOMPARE(element.iNo, 1);
        QCOMPARE(element.strName, std::string("House"));
        QVERIFY(!element.bState);

        srPanel.reset();
        QVERIFY(zone.GetRegionInfo(region));
        QCOMPARE(region.device.strPluginName, std::string("CorvaneDevicePlugin"));
        QCOMPARE(region.device.iDeviceType, 104);
        QCOMPARE(region.device.iDeviceSubType, 1);
        QCOMPARE(region.device.strDeviceName, std::string());
        QVERIFY(region.device.loginData == nolvek::DeviceLoginSettings());
        QCOMPARE(region.strDeviceKey, std::string());
        QCOMPARE(region.strRegionKey, std::string("21"));
        QCOMPARE(region.strName, std::string("Hall"));
        QVERIFY(area.GetElementInfo(element));
        QCOMPARE(element.device.iDeviceID, -1);
        QCOMPARE(element.device.iDeviceType, 104);
        QCOMPARE(element.idElement, nolvek::ID(11));
    }

    // Changes through the delegates reach the element and its row; the same value again writes
    // and tells nothing; an element its panel removed refuses them with (0, 2).
    void changesAndTheirRefusal()
    {
        PanelRef srPanel = LoadPanel();
        CZoneDelegate zone(srPanel->FindZone(21));
        CSubSystemDelegate area(srPanel->FindArea(11));
        CAlarmOutputDelegate output(srPanel->FindOutput(31));
        CRegionRecorder zoneRecorder;
        QVERIFY(zone.AddObserver(&zoneRecorder));

        QVERIFY(zone.Rename("Hallway"));
        QVERIFY(zone.Rename("Hallway"));
        QCOMPARE(ZoneRows(kPanelID).at(0).Name, std::string("Hallway"));
        QCOMPARE(zoneRecorder.Kinds(), std::vector<int>{2});
        QCOMPARE(zoneRecorder.Params().at(0).strName, std::string("Hallway"));
        QVERIFY(area.SetVisible(false));
        QVERIFY(!AreaRows(kPanelID).at(0).Visible);
        QVERIFY(!area.IsVisible());
        QVERIFY(area.SetStatusBits({false, true}));
        QCOMPARE(area.GetStatusBits(), (std::vector<bool>{false, true}));
        QVERIFY(output.Rename("Bell"));
        QCOMPARE(OutputRows(kPanelID).at(0).Name, std::string("Bell"));

        nolvek::ZoneEventConfig config;
        QVERIFY(zone.GetEventConfig(config, 6500));
        QVERIFY(!zone.GetEventConfig(config, 2613));
        QVERIFY(!zone.SetEventConfig(config, 2613));

        // Removed from the panel: the elements are invalidated (the panel's removal of all).
        srPanel->RemoveAllElements();
        const std::vector<std::pair<const char*, std::function<bool()>>> vecChanges = {
            {"zone rename", [&] { return zone.Rename("Gone"); }},
            {"zone linkage", [&] { return zone.SetEventConfig(config, 6500); }},
            {"zone bypass", [&] { return zone.Bypass(1); }},
            {"area rename", [&] { return area.Rename("Gone"); }},
            {"area visible", [&] { return area.SetVisible(true); }},
            {"area status bits",
             [&] {
                 return area.SetStatusBits({true, true});
             }},
            {"area arm", [&] { return area.Arm(true, 1); }},
            {"output rename", [&] { return output.Rename("Gone"); }},
            {"output switch", [&] { return output.SwitchOutput(1); }},
        };
        for (const auto& [szName, fnChange] : vecChanges)
        {
            Base::Error::SetLastError({0, 0});
            QVERIFY2(!fnChange(), szName);
            QVERIFY2(Base::Error::GetLastError() == (ErrorCode{0, 2}), szName);
        }
        QCOMPARE(zone.GetName(), std::string("Hallway"));
        QCOMPARE(area.GetStatusBits(), (std::vector<bool>{false, true}));
        QVERIFY(!area.IsVisible());
        QVERIFY(zone.RemoveObserverAndWait(&zoneRecorder));
    }

    void reservedSlots()
    {
        PanelRef srPanel = LoadPanel();
        CZoneDelegate zone(srPanel->FindZone(21));
        CSubSystemDelegate area(srPanel->FindArea(11));
        QVERIFY(!zone.Unsupported1(1, 2));
        QVERIFY(!zone.Unsupported2(1));
        QVERIFY(!area.Unsupported1(1, 2));
        QVERIFY(!area.Unsupported2(1, 2));
        QCOMPARE(zone.GetRegionType(), -1);
    }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};

QTEST_GUILESS_MAIN(tst_ElementDelegates)
#include "tst_elementdelegates.moc"
