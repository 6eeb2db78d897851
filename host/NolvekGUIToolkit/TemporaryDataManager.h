#pragma once
// CTemporaryDataManager is the process-wide store of small values the host's pages remember for
// the user while the client runs (the last user name typed, ...). It lives in memory only: what
// it holds is gone when the process ends.
//
//   auto* pStore = CTemporaryDataManager::Instance();
//   pStore->SetValue(QStringLiteral("Corvane/UserName"), strUserName);
//   QString strLast = pStore->GetValue(QStringLiteral("Corvane/UserName"), QVariant()).toString();
//
// Values go in and come out as copies of their own (texts, bytes and text lists are copied, not
// shared), so callers on different threads never share a value's data through the store.
//
// Thread rules: every operation from any thread (one lock).

#include <NolvekGUIToolkit/NolvekGUIToolkitExport.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>

namespace NolvekGUIToolkit
{

class NOLVEKGUITOOLKIT_EXPORT CTemporaryDataManager
{
public:
    static CTemporaryDataManager* Instance();

    CTemporaryDataManager() = default;
    CTemporaryDataManager(const CTemporaryDataManager&) = delete;
    CTemporaryDataManager& operator=(const CTemporaryDataManager&) = delete;

    QVariant GetValue(const QString& strKey, const QVariant& varDefault = QVariant()) const;
    void SetValue(const QString& strKey, const QVariant& varValue);
    void RemoveValue(const QString& strKey);

private:
    mutable std::mutex m_mutex;
    QHash<QString, QVariant> m_values;
};

} // namespace NolvekGUIToolkit
