#include <NolvekGUIToolkit/TemporaryDataManager.h>

namespace NolvekGUIToolkit
{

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
    return it == m_values.constEnd() ? varDefault : it.value();
}

void CTemporaryDataManager::SetValue(const QString& strKey, const QVariant& varValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.insert(strKey, varValue);
}

void CTemporaryDataManager::RemoveValue(const QString& strKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.remove(strKey);
}

} // namespace NolvekGUIToolkit
