// CMutilColumnFilterProxyModel as the management page drives it: a search text found in any
// column keeps the row, letter case aside and taken literally; an empty text keeps every row; each
// new search filters again, also when the ordinary filter stays empty.

#include <NolvekGUIToolkit/MutilColumnFilterProxyModel.h>

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QtTest>

using NolvekGUIToolkit::CMutilColumnFilterProxyModel;

namespace
{

// Nickname, panel ID, network state: a small panel table.
void FillPanels(QStandardItemModel& model)
{
    // The cells overlap on purpose: "garage" is a nickname in one row and part of a panel ID in
    // another, and one cell alone holds a full stop. "Offline" does not contain "online", so a
    // search for "online" can tell the two states apart.
    const char* aRows[][3] = {
        {"Front door", "P0000001", "Online"},
        {"Garage", "P0000002", "Offline"},
        {"Shed v1.2", "P0000003", "Online"},
        {"Office", "GARAGE77", "Offline"},
    };
    for (const auto& row : aRows)
    {
        QList<QStandardItem*> listItems;
        for (const char* szText : row)
            listItems << new QStandardItem(QString::fromLatin1(szText));
        // The model takes ownership of the items, so nothing here deletes them.
        model.appendRow(listItems);
    }
}

// What the page does for each search text.
void Search(CMutilColumnFilterProxyModel& proxy, const QString& strText)
{
    // Trimming turns a text of blanks into the empty pattern, which keeps every row. FixedString
    // takes each character literally: as a regular expression "P.*3" would match "P0000003", as a
    // fixed string it matches no cell.
    proxy.SetCoustomFilter(QRegExp(strText.trimmed(), Qt::CaseInsensitive, QRegExp::FixedString));
    // An empty ordinary pattern accepts every row, which leaves the decision to the search text.
    // It is set last, so the filtering it starts already sees the new search text.
    proxy.setFilterRegExp(QRegExp());
}

// Names the rows by their first column in the proxy's order, so a comparison checks which rows are
// kept and their order together.
QStringList Shown(const QAbstractItemModel& model)
{
    QStringList list;
    for (int iRow = 0; iRow < model.rowCount(); ++iRow)
        list << model.index(iRow, 0).data().toString();
    return list;
}

} // namespace

class tst_MutilColumnFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row too, so no search inherits the filter of the one
    // before.
    void init()
    {
        m_pSource = std::make_unique<QStandardItemModel>();
        FillPanels(*m_pSource);
        m_pProxy = std::make_unique<CMutilColumnFilterProxyModel>();
        // Changes of the source data do not filter again by themselves in this mode, so the tests
        // depend on the filter calls to bring the rows up to date.
        m_pProxy->setDynamicSortFilter(false);
        m_pProxy->setSourceModel(m_pSource.get());
        // Checks the proxy's signals and indexes while it is filtered and reports a broken model
        // rule as a test failure. It is attached last, to a proxy that already has its source.
        m_pTester = std::make_unique<QAbstractItemModelTester>(
            m_pProxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // Released against the order of creation: the tester watches the proxy, and the proxy
        // points to the source without owning it. Left to the next init(), the old source would be
        // deleted while the old proxy still used it.
        m_pTester.reset();
        m_pProxy.reset();
        m_pSource.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        const QStringList listAll{"Front door", "Garage", "Shed v1.2", "Office"};
        QTest::newRow("empty keeps all") << "" << listAll;
        QTest::newRow("white space only keeps all") << "   " << listAll;
        QTest::newRow("first column, other case") << "fRONT" << QStringList{"Front door"};
        QTest::newRow("found in a first and a second column") << "garage" << QStringList{"Garage", "Office"};
        QTest::newRow("found in the last column") << "ONLINE" << QStringList{"Front door", "Shed v1.2"};
        QTest::newRow("part of a cell") << "0003" << QStringList{"Shed v1.2"};
        QTest::newRow("surrounding white space ignored") << " door " << QStringList{"Front door"};
        QTest::newRow("a full stop matches only a full stop") << "." << QStringList{"Shed v1.2"};
        // No row is expected here; a match would mean that the text was read as a pattern.
        QTest::newRow("pattern characters are literal") << "P.*3" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Search(*m_pProxy, text);
        QCOMPARE(Shown(*m_pProxy), shown);
    }

    void eachSearchFiltersAgain()
    {
        Search(*m_pProxy, QStringLiteral("garage"));
        QCOMPARE(Shown(*m_pProxy), (QStringList{"Garage", "Office"}));
        // The two results share no row, so the second search must both hide what the first one
        // kept and bring back what it hid. In both calls the ordinary filter is the same empty
        // pattern.
        Search(*m_pProxy, QStringLiteral("online"));
        QCOMPARE(Shown(*m_pProxy), (QStringList{"Front door", "Shed v1.2"}));
        Search(*m_pProxy, QString());
        QCOMPARE(m_pProxy->rowCount(), m_pSource->rowCount());
    }

    void ordinaryFilterStillApplies()
    {
        m_pProxy->SetCoustomFilter(
            QRegExp(QStringLiteral("online"), Qt::CaseInsensitive, QRegExp::FixedString));
        m_pProxy->setFilterKeyColumn(0);
        // A row must pass both filters: "online" leaves "Front door" and "Shed v1.2", and "^Shed"
        // on the first column then leaves only the latter.
        m_pProxy->setFilterRegExp(QRegExp(QStringLiteral("^Shed")));
        QCOMPARE(Shown(*m_pProxy), QStringList{"Shed v1.2"});
    }

private:
    std::unique_ptr<QStandardItemModel> m_pSource;
    std::unique_ptr<CMutilColumnFilterProxyModel> m_pProxy;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

QTEST_MAIN(tst_MutilColumnFilterProxyModel)
#include "tst_mutilcolumnfilterproxymodel.moc"
