#include <NolvekGUIToolkit/TemporaryDataManager.h>

namespace NolvekGUIToolkit
{

namespace
{

// A text with data of its own. Qt shares a copied string's data and counts its holders with an
// atomic that the thread sanitizer cannot follow inside the uninstrumented Qt: a string read on one
// thread and replaced on another reads as a race on its freeing. Nothing the store holds shares
// data with what callers hold.
QString OwnCopy(const QString& strText)
{
    return QString(strText.constData(), strText.size());
}

QVariant OwnCopy(const QVariant& varValue)
{
    switch (varValue.userType())
    {
    case QMetaType::QString:
        return OwnCopy(varValue.toString());
    case QMetaType::QByteArray:
    {
        const QByteArray bytes = varValue.toByteArray();
        return QByteArray(bytes.constData(), bytes.size());
    }
    case QMetaType::QStringList:
    {
        QStringList listCopy;
        for (const QString& strText : varValue.toStringList())
            listCopy << OwnCopy(strText);
        return listCopy;
    }
    default:
        return varValue;
    }
}

} // namespace

CTemporaryDataManager* CTemporaryDataManager::Instance()
{
    // Never destroyed: pages may read it while static objects go at exit.
    static CTemporaryDataManager* s_pInstance = new CTemporaryDataManager;
    return s_pInstance;
}

QVariant CTemporaryDataManager::GetValue(const QString& strKey, const QVariant& varDefault) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.constFind(strKey);
    return it == m_values.constEnd() ? varDefault : OwnCopy(it.value());
}

void CTemporaryDataManager::SetValue(const QString& strKey, const QVariant& varValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copies go before the lock does: the hash's copies share their data.
    const QString strOwnKey = OwnCopy(strKey);
    const QVariant varOwn = OwnCopy(varValue);
    m_values.insert(strOwnKey, varOwn);
}

void CTemporaryDataManager::RemoveValue(const QString& strKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.remove(strKey);
}

} // namespace NolvekGUIToolkit
