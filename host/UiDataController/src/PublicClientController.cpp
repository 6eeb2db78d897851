/*
 * Turns error numbers into translated sentences for the user and answers whether an operation is
 * permitted. An error is a pair of kind and code: the kind chooses the table, and a pair without
 * an entry gets a general text with both numbers, so the user never sees an empty message.
 * Permission is decided by one process-wide policy function, which is replaced and copied under a
 * mutex but called outside it. A refusal can also be shown as a notice through CInformationMgr.
 */
#include <UiDataController/PublicClientController.h>

#include <UiDataController/InformationMgr.h>

#include <Base/Error.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <array>
#include <mutex>
#include <utility>

namespace UiDataController
{

namespace
{

// The cloud client's error meanings are marked for translation where they are listed.
QString Tr(const char* szText)
{
    // The context must be the one given to QT_TRANSLATE_NOOP in the table, or the lookup finds no
    // translation and returns the source text.
    return QCoreApplication::translate("CPublicClientController", szText);
}

// The host's and the plug-ins' own refusals (kind 0).
QString OwnText(int iCode)
{
    // An unlisted code gives an empty string, which GetErrorInfoForOffLineByCode takes as the sign
    // to use its general text.
    switch (iCode)
    {
    case 0:
        return QCoreApplication::translate("CPublicClientController",
                                           "The operation failed without giving a reason.");
    case 1:
        return QCoreApplication::translate("CPublicClientController",
                                           "The change could not be stored in the database.");
    case 2:
        return QCoreApplication::translate(
            "CPublicClientController", "The panel or element no longer exists (it was deleted or unloaded).");
    case 108:
        return QCoreApplication::translate("CPublicClientController",
                                           "A panel with this panel ID exists already.");
    case 113:
        return QCoreApplication::translate("CPublicClientController", "The device has no device login.");
    case 118:
        return QCoreApplication::translate("CPublicClientController",
                                           "The number of panels has reached its limit.");
    default:
        return QString();
    }
}

// The cloud client's errors by number, with what each means to the user: the client refused the
// call (the panel was not reached).
QString CloudClientText(int iError)
{
    struct SEntry
    {
        const char* szName;
        const char* szMeaning;
    };
    // The position in the array is the error number: 0 is NoError, 8 is Timeout, 10 is Refused. A
    // new entry goes where its number puts it, and the array size must grow with it.
    static const std::array<SEntry, 11> s_entries{{
        {"NoError", QT_TRANSLATE_NOOP("CPublicClientController", "no error")},
        {"NotConnected", QT_TRANSLATE_NOOP("CPublicClientController", "the panel has no cloud session yet")},
        {"MissingDetails",
         QT_TRANSLATE_NOOP("CPublicClientController", "the panel's login details are incomplete")},
        {"InvalidEndpoint",
         QT_TRANSLATE_NOOP("CPublicClientController", "the cloud address is not valid or not allowed")},
        {"InvalidArgument",
         QT_TRANSLATE_NOOP("CPublicClientController", "a value of the command is not valid")},
        {"SendFailed", QT_TRANSLATE_NOOP("CPublicClientController", "the command could not be sent")},
        {"SslError",
         QT_TRANSLATE_NOOP("CPublicClientController", "the cloud's certificate could not be verified")},
        {"ConnectionLost",
         QT_TRANSLATE_NOOP("CPublicClientController", "the connection to the cloud was lost")},
        {"Timeout", QT_TRANSLATE_NOOP("CPublicClientController", "the cloud did not answer in time")},
        {"ProtocolError",
         QT_TRANSLATE_NOOP("CPublicClientController", "the cloud's answer could not be understood")},
        {"Refused", QT_TRANSLATE_NOOP("CPublicClientController", "the cloud refused the command")},
    }};
    // The table covers 0 to 10; a negative number or 11 and above gives the empty string and so
    // the general text.
    if (iError < 0 || iError >= static_cast<int>(s_entries.size()))
        return QString();
    const SEntry& entry = s_entries[static_cast<size_t>(iError)];
    // The two-argument arg() fills both places in one pass, so a percent sign in the first text is
    // not taken for a placeholder.
    return QCoreApplication::translate("CPublicClientController",
                                       "The panel cloud client refused the call: %1 (%2).")
        .arg(QString::fromLatin1(entry.szName), Tr(entry.szMeaning));
}

// The progress a panel's cloud connection ended with.
QString CloudProgressText(int iProgress)
{
    // Only the values listed here have a text; the others give an empty string and end in the
    // general message.
    switch (iProgress)
    {
    case 0:
        return QCoreApplication::translate("CPublicClientController",
                                           "The connection to the panel cloud was closed.");
    case 8:
        return QCoreApplication::translate(
            "CPublicClientController",
            "The cloud denied access: check the panel's app password and user code.");
    case 9:
        return QCoreApplication::translate("CPublicClientController",
                                           "The cloud does not know this panel ID.");
    case 10:
        return QCoreApplication::translate("CPublicClientController", "The panel is busy.");
    case 11:
        return QCoreApplication::translate("CPublicClientController", "The panel is not polling the cloud.");
    case 12:
        return QCoreApplication::translate("CPublicClientController",
                                           "The cloud cannot reach the panel (communication fault).");
    case 13:
        return QCoreApplication::translate("CPublicClientController",
                                           "The panel's cloud subscription has expired.");
    case 14:
        return QCoreApplication::translate("CPublicClientController",
                                           "The cloud sent data that could not be read.");
    default:
        return QString();
    }
}

} // namespace

QString CPublicClientController::GetErrorInfo()
{
    // The pair holds the kind first and the code second.
    const Base::Error::ErrorCode error = Base::Error::GetLastError();
    return GetErrorInfoForOffLineByCode(error.first, error.second);
}

QString CPublicClientController::GetErrorInfoForOffLineByCode(int iKind, int iCode)
{
    QString strText;
    // Cloud codes share one number range: from kCloudClientRefusal upwards they are client
    // refusals, so kCloudClientRefusal + 8 becomes 8, Timeout. Lower codes are passed on unchanged
    // as connection progress.
    if (iKind == 0)
        strText = OwnText(iCode);
    else if (iKind == kCloudKind)
        strText = iCode >= kCloudClientRefusal ? CloudClientText(iCode - kCloudClientRefusal)
                                               : CloudProgressText(iCode);
    // Covers unknown kinds as well as unknown codes: kind 0 with code 5 gives "The operation
    // failed (error 0, 5)."
    if (strText.isEmpty())
        strText =
            QCoreApplication::translate("CPublicClientController", "The operation failed (error %1, %2).")
                .arg(iKind)
                .arg(iCode);
    return strText;
}

} // namespace UiDataController

namespace UiDataController
{

namespace
{

// A static inside a function is made on first use, so the mutex exists even if a policy is set
// while other static objects are still being constructed.
std::mutex& PolicyMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// Under PolicyMutex().
CPublicClientController::RightPolicy& Policy()
{
    static CPublicClientController::RightPolicy s_fnPolicy;
    return s_fnPolicy;
}

// False when there is no application object, so no notice is attempted then.
bool OnUserInterfaceThread()
{
    const QCoreApplication* pApp = QCoreApplication::instance();
    return pApp && QThread::currentThread() == pApp->thread();
}

} // namespace

// Without a policy every permission is granted. A refusal shows a notice only for iDisplayWay 1
// and on the user-interface thread; elsewhere the return value is the only sign of it.
bool CPublicClientController::CheckOtherOperRight(int iPermission, QWidget* pWidget, int iDisplayWay)
{
    // A copy of its own keeps the function and its captures alive while it runs, even if
    // SetRightPolicy replaces the policy meanwhile.
    RightPolicy fnPolicy;
    {
        std::lock_guard<std::mutex> lock(PolicyMutex());
        fnPolicy = Policy();
    }
    // Called outside the lock: a policy may ask the host's user store, which may take its time or
    // check another right itself.
    const bool bGranted = !fnPolicy || fnPolicy(iPermission);
    if (!bGranted && iDisplayWay == 1 && OnUserInterfaceThread())
        CInformationMgr::ShowInformationAtScreenRightBottom(
            QCoreApplication::translate("CPublicClientController",
                                        "You have no right to perform this operation."),
            pWidget ? pWidget->window() : nullptr, false, false, false);
    return bGranted;
}

// An empty function removes the policy. A check on another thread that has already copied the old
// one may still be running it after this returns, so whatever it refers to must live long enough.
void CPublicClientController::SetRightPolicy(RightPolicy fnPolicy)
{
    // Declared before the locked block so that it is destroyed after the unlock: a capture's
    // destructor that came back to this class would otherwise wait for a mutex its own thread
    // holds.
    RightPolicy fnOld;
    {
        std::lock_guard<std::mutex> lock(PolicyMutex());
        fnOld.swap(Policy());
        Policy() = std::move(fnPolicy);
    }
    // The old policy's captures go outside the lock.
}

} // namespace UiDataController
