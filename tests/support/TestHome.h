#pragma once
// CTestHome gives one test its own data folder: a fresh temporary directory that NOLVEK_HOME
// points at (with the trailing separator the runtime expects) for the lifetime of the object.
// The previous value of NOLVEK_HOME is restored on destruction.
//
// Thread rules: create and destroy it on the test's main thread, before any code under test
// reads the data folder.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class CTestHome
{
public:
    CTestHome();
    ~CTestHome();
    CTestHome(const CTestHome&) = delete;
    CTestHome& operator=(const CTestHome&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    // The folder with a trailing '/'.
    QString Path() const;
    // A file inside the folder.
    QString FilePath(const QString& strName) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_strPrevious;
    bool m_bHadPrevious = false;
};
