/*
 * Lets a test see both ends of the element code: what observers are told and what the database
 * holds. Each recorder implements one observer interface by copying the notification into a vector
 * under a mutex, and a test reads that vector back only after waiting for the notification loop.
 * The insert helpers fill one row and pass it to its session class, and the row helpers query the
 * rows of one device. A test therefore inserts its rows before the code that loads them runs, and
 * reads recorders or rows afterwards.
 */
#pragma once
// Shared pieces of the element tests: observers that record what the notification loop hands
// them, and the rows a stored panel loads its elements from.
//
// Thread rules: the recorders are called on the notification loop and read on the test's thread
// (after waiting for the loop); the row helpers on the test's thread.

#include "logical/DatabaseSession/AlarmOutputInfo.h"
#include "logical/DatabaseSession/AlarmOutputSession.h"
#include "logical/DatabaseSession/FixedText.h"
#include "logical/DatabaseSession/SubSystemInfo.h"
#include "logical/DatabaseSession/SubSystemSession.h"
#include "logical/DatabaseSession/ZoneEventInfo.h"
#include "logical/DatabaseSession/ZoneEventSession.h"
#include "logical/DatabaseSession/ZoneInfo.h"
#include "logical/DatabaseSession/ZoneSession.h"

#include <Base/LoopTestSupport.h>
#include <Base/MessageLoopForNotify.h>
#include <Base/Singleton.h>

#include <nolvek/IAbstractCorvaneDeviceObserver.h>
#include <nolvek/IAbstractCorvaneElementObserver.h>
#include <nolvek/IAbstractRegionObserver.h>

#include <mutex>
#include <string>
#include <vector>

namespace ElementTest
{

inline Base::CMessageLoopForNotify& NotifyLoop()
{
    return *Base::CSingleton<Base::CMessageLoopForNotify>::Instance();
}

// Records every Param it is given; Params() first waits until the loop ran what was posted.
template <class TInterface, class TParam> class CRecorderBase : public TInterface
{
public:
    // Returns a copy, so notifications that arrive later do not change what the caller holds.
    // Nothing is cleared between calls: after two notifications this gives 2 entries, and after
    // one more the next call gives 3, the first two included.
    std::vector<TParam> Params()
    {
        // The wait comes before the lock because Record takes the same mutex on the loop; waiting
        // with it held would block the very notifications being waited for.
        Base::WaitUntilLoopIdle(NotifyLoop());
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecParams;
    }
    std::vector<int> Kinds()
    {
        std::vector<int> vecKinds;
        // Params does the waiting and locking, so this method takes no lock itself; std::mutex
        // must not be locked twice by one thread. The loop runs over the returned copy, in order
        // of arrival.
        for (const TParam& param : Params())
            vecKinds.push_back(param.iKind);
        return vecKinds;
    }

protected:
    // Stores a copy, so the caller's param needs to live only for the duration of the call.
    void Record(const TParam& param)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecParams.push_back(param);
    }

private:
    std::mutex m_mutex;
    std::vector<TParam> m_vecParams;
};

class CRegionRecorder
    : public CRecorderBase<nolvek::IAbstractRegionObserver, nolvek::IAbstractRegionObserver::Param>
{
public:
    void UpdateRegionState(const Param& param) override { Record(param); }
};

class CElementRecorder : public CRecorderBase<nolvek::IAbstractCorvaneElementObserver,
                                              nolvek::IAbstractCorvaneElementObserver::Param>
{
public:
    void UpdateCorvaneElementState(const Param& param) override { Record(param); }
};

class CDeviceRecorder : public CRecorderBase<nolvek::IAbstractCorvaneDeviceObserver,
                                             nolvek::IAbstractCorvaneDeviceObserver::Param>
{
public:
    void UpdateCorvaneDeviceState(const Param& param) override { Record(param); }
};

inline bool InsertArea(int iID, int iDeviceID, const std::string& strName, int iNo, bool bVisible = true)
{
    // Members not assigned below keep whatever SubSystemInfo's own default initialisation gives
    // them.
    CorvaneDevicePlugin::SubSystemInfo info;
    info.ID = iID;
    info.DeviceID = iDeviceID;
    CorvaneDevicePlugin::CopyToField(info.Name, strName);
    info.No = iNo;
    info.Visible = bVisible;
    return CorvaneDevicePlugin::SubSystemSession::Insert(info);
}

inline bool InsertZone(int iID, int iDeviceID, const std::string& strName, int iNo)
{
    CorvaneDevicePlugin::ZoneInfo info;
    info.ID = iID;
    info.DeviceID = iDeviceID;
    CorvaneDevicePlugin::CopyToField(info.Name, strName);
    info.No = iNo;
    return CorvaneDevicePlugin::ZoneSession::Insert(info);
}

inline bool InsertOutput(int iID, int iDeviceID, const std::string& strName, int iNo)
{
    CorvaneDevicePlugin::AlarmOutputInfo info;
    info.ID = iID;
    info.DeviceID = iDeviceID;
    CorvaneDevicePlugin::CopyToField(info.Name, strName);
    info.No = iNo;
    return CorvaneDevicePlugin::AlarmOutputSession::Insert(info);
}

inline std::vector<CorvaneDevicePlugin::SubSystemInfo> AreaRows(int iDeviceID)
{
    std::vector<CorvaneDevicePlugin::SubSystemInfo> vecRows;
    CorvaneDevicePlugin::SubSystemSession::Query(iDeviceID, vecRows);
    return vecRows;
}

inline std::vector<CorvaneDevicePlugin::ZoneInfo> ZoneRows(int iDeviceID)
{
    std::vector<CorvaneDevicePlugin::ZoneInfo> vecRows;
    CorvaneDevicePlugin::ZoneSession::Query(iDeviceID, vecRows);
    return vecRows;
}

inline std::vector<CorvaneDevicePlugin::AlarmOutputInfo> OutputRows(int iDeviceID)
{
    std::vector<CorvaneDevicePlugin::AlarmOutputInfo> vecRows;
    CorvaneDevicePlugin::AlarmOutputSession::Query(iDeviceID, vecRows);
    return vecRows;
}

} // namespace ElementTest
