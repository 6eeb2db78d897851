#pragma once
// CPublicClientController is the client controller's public face to plug-ins and to the host's own
// tools: the texts the host shows for a last-error pair (Base::Error), the way the client words a
// failure for its user, and the user's rights.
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
// Rights: the host sets a policy (SetRightPolicy) that answers whether the user holds a permission
// number; with none set every right is granted, as for the administrator of a single-user host.
//
//   if (!CPublicClientController::CheckOtherOperRight(312, this, 1))
//       return; // display way 1 has told the user already
//
// Thread rules: every function may be called from any thread; GetErrorInfo reads the calling
// thread's last error. CheckOtherOperRight with display way 1 shows its notice on the user-interface
// thread only (from another thread it only answers).

#include <UiDataController/UiDataControllerExport.h>

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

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

    // Whether the user holds permission iPermission. Display way 0 answers only; display way 1 also
    // tells the user when the right is missing (a CInformationMgr notice on pWidget's screen).
    static bool CheckOtherOperRight(int iPermission, QWidget* pWidget, int iDisplayWay);
    // The host's answer to "does the user hold this permission?"; an empty function grants all.
    // The policy is called on the checking thread, with no lock held, possibly on several threads
    // at once; a check that began before SetRightPolicy may still use the old one.
    using RightPolicy = std::function<bool(int iPermission)>;
    static void SetRightPolicy(RightPolicy fnPolicy);

    // The kind of the panel cloud's errors, and the offset of the cloud client's refusals in it.
    static constexpr int32_t kCloudKind = 18;
    static constexpr int32_t kCloudClientRefusal = 1000;
};

} // namespace UiDataController
