#pragma once
// Answers the modal dialogs a test's click opens, as a user would: OnNextModal runs a step on the
// next modal dialog of the given class once it is up (from inside its own event loop), so that a
// test clicks "Remove" and then confirms the question that the click opened.
//
//   OnNextModal<NolvekGUIToolkit::CWarningDlg>([](auto* pDialog) { pDialog->GetConfirmBtn()->click(); });
//   QTest::mouseClick(pRemove, Qt::LeftButton);
//
// Thread rules: the test's main thread.

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

template <class TDialog> void OnNextModal(std::function<void(TDialog*)> fnStep, int iPollMs = 5)
{
    auto* pTimer = new QTimer(qApp);
    QObject::connect(pTimer, &QTimer::timeout, pTimer,
                     [pTimer, fnStep]
                     {
                         auto* pDialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
                         if (!pDialog)
                             return;
                         pTimer->stop();
                         pTimer->deleteLater();
                         fnStep(pDialog);
                     });
    pTimer->start(iPollMs);
}
