#pragma once
// CSessionTestCase is the base of the session test classes whose every case runs on a fresh
// database made by the plug-in's own check: init() makes it (and fails the case when it could not
// be made), cleanup() removes it, so no case sees the rows of another. A test class derives from
// it and adds only its own cases.
//
// Thread rules: the test's main thread only; QTest calls init() and cleanup() around each case.

#include "DatabaseTestHome.h"

#include <QObject>
#include <QtTest>

#include <memory>

class CSessionTestCase : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pHome = std::make_unique<CDatabaseTestHome>();
        QVERIFY2(m_pHome->IsReady(), qPrintable(m_pHome->Error()));
    }
    void cleanup() { m_pHome.reset(); }

private:
    std::unique_ptr<CDatabaseTestHome> m_pHome;
};
