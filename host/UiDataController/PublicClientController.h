#pragma once
// CPublicClientController is the client controller's public face to plug-ins and to the host's own
// tools: for now, the texts the host shows for a last-error pair (Base::Error), the way the client
// words a failure for its user. More of the controller (the user's rights) joins it as the pages
// that need it arrive.
//
//   if (!pZone->Bypass(1))
//       show(UiDataController::CPublicClientController::GetErrorInfo()); // this thread's last error
//   ...
//   const QString strWhy =
//       UiDataController::CPublicClientController::GetErrorInfoForOffLineByCode(iKind, iCode);
//
// Kinds: 0 the host's and a plug-in's own refusals (store failed, object gone, limits...); 18 the
// panel cloud: code 1000 + n is the cloud client's error n refusing a call, and codes 0 and 8 to 14
// are the connection progress a panel went offline with. A pair the controller does not know gets
// a generic text that still names it, so that a user can report it.
//
// Thread rules: every function may be called from any thread; GetErrorInfo reads the calling
// thread's last error.

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

#include <cstdint>

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CPublicClientController
{
public:
    CPublicClientController() = delete;

    // The text for the calling thread's last error.
    static QString GetErrorInfo();
    // The text for the pair (iKind, iCode), also where a panel went offline with it.
    static QString GetErrorInfoForOffLineByCode(int iKind, int iCode);

    // The kind of the panel cloud's errors, and the offset of the cloud client's refusals in it.
    static constexpr int32_t kCloudKind = 18;
    static constexpr int32_t kCloudClientRefusal = 1000;
};

} // namespace UiDataController
