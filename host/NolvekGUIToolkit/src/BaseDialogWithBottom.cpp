#include <NolvekGUIToolkit/BaseDialogWithBottom.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QVBoxLayout>

namespace NolvekGUIToolkit
{

namespace
{

// The method a SIGNAL() / SLOT() text names on an object, or an invalid one. The texts begin with
// a digit for their kind ('1' a slot, '2' a signal); either may be the target of a connection.
QMetaMethod MethodOf(const QObject* pObject, const char* szMember, bool bMustBeSignal)
{
    if (!pObject || !szMember || (szMember[0] != '1' && szMember[0] != '2'))
        return QMetaMethod();
    if (bMustBeSignal && szMember[0] != '2')
        return QMetaMethod();
    const QMetaObject* pMeta = pObject->metaObject();
    const QByteArray strSignature = QMetaObject::normalizedSignature(szMember + 1);
    const int iIndex = pMeta->indexOfMethod(strSignature.constData());
    return iIndex < 0 ? QMetaMethod() : pMeta->method(iIndex);
}

} // namespace

CBaseDialogWithBottom::CBaseDialogWithBottom(QWidget* pParent) : CBaseDialog(pParent)
{
    auto* pBottom = new QWidget(this);
    pBottom->setObjectName(QStringLiteral("m_pWidgetBottom"));
    auto* pLayout = new QHBoxLayout(pBottom);
    pLayout->setContentsMargins(12, 8, 12, 12);
    pLayout->setSpacing(8);
    pLayout->addStretch(1);
    m_pBtnConfirm = new QPushButton(QCoreApplication::translate("NolvekGUIToolkit", "OK"), pBottom);
    m_pBtnConfirm->setObjectName(QStringLiteral("m_pBtnConfirm"));
    m_pBtnConfirm->setMinimumSize(80, 26);
    // Enter in any entry field of the form means "confirm", whoever handles the button now.
    m_pBtnConfirm->setDefault(true);
    pLayout->addWidget(m_pBtnConfirm);
    m_pBtnCancel = new QPushButton(QCoreApplication::translate("NolvekGUIToolkit", "Cancel"), pBottom);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setMinimumSize(80, 26);
    m_pBtnCancel->setAutoDefault(false);
    pLayout->addWidget(m_pBtnCancel);
    GetFrameLayout()->addWidget(pBottom);

    connect(m_pBtnConfirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CBaseDialogWithBottom::~CBaseDialogWithBottom() = default;

void CBaseDialogWithBottom::SetConfirmBtnText(const QString& strText)
{
    m_pBtnConfirm->setText(strText);
}

void CBaseDialogWithBottom::SetCancelBtnText(const QString& strText)
{
    m_pBtnCancel->setText(strText);
}

bool CBaseDialogWithBottom::ReConnect(const QObject* pSender, const char* szSignal, const QObject* pReceiver,
                                      const char* szSlot, Qt::ConnectionType type)
{
    // Checked before anything is disconnected: a mistyped name must not leave the button dead.
    const QMetaMethod signal = MethodOf(pSender, szSignal, true);
    const QMetaMethod slot = MethodOf(pReceiver, szSlot, false);
    if (!signal.isValid() || !slot.isValid() || !QMetaObject::checkConnectArgs(signal, slot))
        return false;
    // Every receiver of the signal goes, the ones connected with function pointers or lambdas too.
    QObject::disconnect(pSender, signal, nullptr, QMetaMethod());
    return static_cast<bool>(QObject::connect(pSender, signal, pReceiver, slot, type));
}

} // namespace NolvekGUIToolkit
