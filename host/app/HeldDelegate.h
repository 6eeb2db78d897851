#pragma once
// CHeldDelegate<T> holds one per-object interface that the plug-in's device manager handed out (a
// panel, an area, a zone, an output) and gives it back through the manager's release operation of
// its kind when it goes: the host never deletes such an object, and never forgets to give it back.
//
//   CHeldDelegate<nolvek::IAbstractCorvaneSubSystem> area(pManager, pManager->GetAreaByID(idArea));
//   if (area && area->Arm(true, iMode)) ...
//   // released here, through pManager->ReleaseArea
//
// Thread rules: as the interfaces (any thread); one holder is used by one thread at a time. The
// manager must outlive the holder (hold delegates only while the plug-in is initialised).

#include <nolvek/IAbstractCorvaneDevice.h>
#include <nolvek/IAbstractCorvaneDeviceManager.h>
#include <nolvek/IAbstractCorvaneOutput.h>
#include <nolvek/IAbstractCorvaneSubSystem.h>
#include <nolvek/IAbstractCorvaneZone.h>

#include <utility>
#include <vector>

namespace NolvekHost
{

namespace details
{

inline void Release(nolvek::IAbstractCorvaneDeviceManager* pManager, nolvek::IAbstractCorvaneDevice* p)
{
    pManager->ReleaseDevice(p);
}
inline void Release(nolvek::IAbstractCorvaneDeviceManager* pManager, nolvek::IAbstractCorvaneSubSystem* p)
{
    pManager->ReleaseArea(p);
}
inline void Release(nolvek::IAbstractCorvaneDeviceManager* pManager, nolvek::IAbstractCorvaneZone* p)
{
    pManager->ReleaseZone(p);
}
inline void Release(nolvek::IAbstractCorvaneDeviceManager* pManager, nolvek::IAbstractCorvaneOutput* p)
{
    pManager->ReleaseOutput(p);
}

} // namespace details

template <class T> class CHeldDelegate
{
public:
    CHeldDelegate() = default;
    // Takes p (null allowed) for release through pManager.
    CHeldDelegate(nolvek::IAbstractCorvaneDeviceManager* pManager, T* p) : m_pManager(pManager), m_p(p) {}
    ~CHeldDelegate() { Reset(); }
    CHeldDelegate(CHeldDelegate&& other) noexcept
        : m_pManager(other.m_pManager), m_p(std::exchange(other.m_p, nullptr))
    {
    }
    CHeldDelegate& operator=(CHeldDelegate&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_pManager = other.m_pManager;
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    CHeldDelegate(const CHeldDelegate&) = delete;
    CHeldDelegate& operator=(const CHeldDelegate&) = delete;

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            details::Release(m_pManager, p);
    }

private:
    nolvek::IAbstractCorvaneDeviceManager* m_pManager = nullptr;
    T* m_p = nullptr;
};

// Every panel the manager has, each held (a null entry is left out).
inline std::vector<CHeldDelegate<nolvek::IAbstractCorvaneDevice>>
HoldDeviceDelegates(nolvek::IAbstractCorvaneDeviceManager* pManager)
{
    std::vector<nolvek::IAbstractCorvaneDevice*> vecDevices;
    pManager->GetDeviceDelegates(vecDevices);
    std::vector<CHeldDelegate<nolvek::IAbstractCorvaneDevice>> vecHeld;
    vecHeld.reserve(vecDevices.size());
    for (nolvek::IAbstractCorvaneDevice* pDevice : vecDevices)
    {
        if (pDevice)
            vecHeld.emplace_back(pManager, pDevice);
    }
    return vecHeld;
}

} // namespace NolvekHost
