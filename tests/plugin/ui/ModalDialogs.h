#pragma once
// Answers the modal dialog a test's click opens, as a user would: a CNextModal runs its step on
// the next modal dialog of the given class once it is up (from inside that dialog's own event
// loop), so that a test clicks "Remove" and then confirms the question the click opened. It
// watches while it lives, so a dialog that never comes leaves nothing behind for later cases.
//
//   CNextModal<NolvekGUIToolkit::CWarningDlg> confirm([](auto* pDialog) { pDialog->GetConfirmBtn()->click();
//   }); QTest::mouseClick(pRemove, Qt::LeftButton); QVERIFY(confirm.Ran());
//
// Thread rules: the test's main thread.

#include <QApplication>
#include <QTimer>

#include <functional>

template <class TDialog> class CNextModal
{
public:
    explicit CNextModal(std::function<void(TDialog*)> fnStep) : m_fnStep(std::move(fnStep))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(5);
    }
    CNextModal(const CNextModal&) = delete;
    CNextModal& operator=(const CNextModal&) = delete;

    bool Ran() const { return m_bRan; }

private:
    void Poll()
    {
        auto* pDialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!pDialog)
            return;
        m_poll.stop();
        m_bRan = true;
        m_fnStep(pDialog);
    }

    std::function<void(TDialog*)> m_fnStep;
    QTimer m_poll;
    bool m_bRan = false;
};
