#pragma once
// CInformationMgr shows the host's notices: a short text at the bottom right of the screen that
// goes by itself after a few seconds and never blocks (ShowInformationAtScreenRightBottom), and the
// host's display of a failure with the last error's text (ShowLastErrorInfo), which stays until the
// user closes it but does not block either. Every notice is also told through the process-wide
// instance's signals, so that a host can log it or a script can answer with it.
//
//   CInformationMgr::ShowInformationAtScreenRightBottom(tr("Devices number already achieved maximum."),
//                                                       this, false, false, false);
//   CInformationMgr::ShowLastErrorInfo(CPublicClientController::GetErrorInfo(), QString(),
//                                      QObject::tr("create device failed!"), this);
//
// Notice windows: object name "CInformationNotice" (a label "m_pLabelText" inside) and
// "CLastErrorInfo" (labels "m_pLabelTitle", "m_pLabelError", "m_pLabelDetail").
//
// Thread rules: the windows live on the user-interface thread, and the signals are emitted there;
// a Show call from another thread is carried there (queued) and returns at once. Without a widget
// application (a headless tool) nothing is shown and the signals alone tell the notice.

#include <UiDataController/UiDataControllerExport.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace UiDataController
{

class UIDATACONTROLLER_EXPORT CInformationMgr : public QObject
{
    Q_OBJECT
public:
    static CInformationMgr* Instance();

    // pWidget places the notice on that widget's screen (the primary screen when null). The three
    // flags are the host's display options (sound, stay, icon); they change nothing here.
    static void ShowInformationAtScreenRightBottom(const QString& strText, QWidget* pWidget, bool bSound,
                                                   bool bStay, bool bIcon);
    static void ShowLastErrorInfo(const QString& strErrorInfo, const QString& strDetail,
                                  const QString& strTitle, QWidget* pParent);

    // How long a bottom-right notice stays.
    static constexpr int kNoticeMs = 5000;

signals:
    void SignalInformationShown(const QString& strText);
    void SignalLastErrorShown(const QString& strErrorInfo, const QString& strDetail, const QString& strTitle);

private:
    CInformationMgr();

    void ShowNotice(const QString& strText, QWidget* pWidget);
    void ShowErrorWindow(const QString& strErrorInfo, const QString& strDetail, const QString& strTitle,
                         QWidget* pParent);

    // Bottom-right notices made so far (null once closed), oldest first: a new one goes above those
    // still shown.
    QList<QPointer<QWidget>> m_listNotices;
};

} // namespace UiDataController
