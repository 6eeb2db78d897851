// Where the host looks for its plug-in and catalogues by default: next to its executable in a build
// tree, in the installed folders beside bin/ in an installed tree, and which path a missing
// plug-in is reported under.

#include "InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using NolvekHost::CInstallLayout;

class tst_InstallLayout : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
};

// Paths relative to a root folder whose bin/ holds the executable: "bin" next to it, "installed"
// the installed folders (as the build lays them out).
void tst_InstallLayout::defaults_data()
{
    const QString strBesidePlugin = QStringLiteral("bin/") + CInstallLayout::PluginFileName();
    const QString strBesideCatalogues = QStringLiteral("bin/translations");
    const QString strInstalledPlugins =
        QDir::cleanPath(QStringLiteral("bin/") + CInstallLayout::RelativePluginFolder());
    const QString strInstalledPlugin =
        strInstalledPlugins + QLatin1Char('/') + CInstallLayout::PluginFileName();
    const QString strInstalledCatalogues =
        QDir::cleanPath(QStringLiteral("bin/") + CInstallLayout::RelativeTranslationsFolder());

    QTest::addColumn<QStringList>("listFiles");
    QTest::addColumn<QStringList>("listFolders");
    QTest::addColumn<QString>("strPlugin");
    QTest::addColumn<QString>("strCatalogues");
    QTest::newRow("build tree") << QStringList{strBesidePlugin} << QStringList{strBesideCatalogues}
                                << strBesidePlugin << strBesideCatalogues;
    QTest::newRow("installed tree") << QStringList{strInstalledPlugin} << QStringList{strInstalledCatalogues}
                                    << strInstalledPlugin << strInstalledCatalogues;
    QTest::newRow("both: the executable's own folder wins")
        << QStringList{strBesidePlugin, strInstalledPlugin}
        << QStringList{strBesideCatalogues, strInstalledCatalogues} << strBesidePlugin << strBesideCatalogues;
    QTest::newRow("installed tree without its plug-in: named in the installed folder")
        << QStringList{} << QStringList{strInstalledPlugins} << strInstalledPlugin << strInstalledCatalogues;
    QTest::newRow("neither: named next to the executable")
        << QStringList{} << QStringList{} << strBesidePlugin << strInstalledCatalogues;
}

void tst_InstallLayout::defaults()
{
    QFETCH(QStringList, listFiles);
    QFETCH(QStringList, listFolders);
    QFETCH(QString, strPlugin);
    QFETCH(QString, strCatalogues);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    for (const QString& strFolder : listFolders)
        QVERIFY(root.mkpath(strFolder));
    for (const QString& strFile : listFiles)
    {
        QVERIFY(root.mkpath(QFileInfo(strFile).path()));
        QFile file(root.filePath(strFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const CInstallLayout layout(root.filePath(QStringLiteral("bin")));
    QCOMPARE(QDir::cleanPath(layout.PluginFile()), root.filePath(strPlugin));
    QCOMPARE(QDir::cleanPath(layout.TranslationsFolder()), root.filePath(strCatalogues));
}

QTEST_GUILESS_MAIN(tst_InstallLayout)
#include "tst_installlayout.moc"
