#pragma once
// CKeepAlive is a counted reference that an entity holds on itself while its own code calls out
// (into the host, whose alarm callback or group import may delete the entity and then run a
// nested event loop: a modal window, processEvents). While it is held nothing can destroy the
// entity, and its last release never destroys it on the spot either: the deletion waits until the
// user-interface thread next handles its events, when the entity's frames and those of the Qt
// child whose signal brought control here (its cloud client) have returned.
//
//   void CCorvaneDevice::OnHomeControlEventsData(QByteArray& data)
//   {
//       const CKeepAlive keepAlive(this);
//       pfnCallBack(...);   // the host may delete the panel here
//       if (!IsValid())     // deleted: silent from now on, but still whole
//           return;
//   }
//
// Thread rules: make and destroy it on one thread; the entity's policy deletes on the
// user-interface thread whichever thread lets go last.

#include "logical/Entity.h"

#include <Base/DeleteOnUiThread.h>
#include <Base/Noncopyable.h>

namespace CorvaneDevicePlugin
{

class CKeepAlive : private Base::CNoncopyable
{
public:
    explicit CKeepAlive(const CEntity* pEntity) : m_pEntity(pEntity) { m_pEntity->AddRef(); }
    ~CKeepAlive()
    {
        if (m_pEntity->Release())
            Base::CDeleteOnUiThread::DestructLater(m_pEntity);
    }

private:
    const CEntity* m_pEntity;
};

} // namespace CorvaneDevicePlugin
