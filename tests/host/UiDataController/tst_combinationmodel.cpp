// The combined model: its own rows first, then each sub-model's rows in registration order, cells
// answered by the owning model, and every change of a sub-model told as the change of the combined
// rows it maps to, also when a sub-model goes behind the combined model's back. Every combined
// model runs under QAbstractItemModelTester (fatal), so any signal out of step fails the test.

#include <NolvekGUIToolkit/CombinationModel.h>

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QThread>
#include <QtTest>

#include <memory>

using NolvekGUIToolkit::CCombinationModel;

namespace
{

// A flat model whose cells read "<name><row>.<column>".
QStandardItemModel* MakeModel(const QString& strName, int iRows, QObject* pParent, int iColumns = 2)
{
    // The model belongs to pParent, or to the caller when that is null. With iRows 0 the loops set
    // nothing, yet the model still has its columns.
    auto* pModel = new QStandardItemModel(iRows, iColumns, pParent);
    for (int iRow = 0; iRow < iRows; ++iRow)
        for (int iColumn = 0; iColumn < iColumns; ++iColumn)
            pModel->setItem(iRow, iColumn,
                            new QStandardItem(QStringLiteral("%1%2.%3").arg(strName).arg(iRow).arg(iColumn)));
    return pModel;
}

// Reads through index() and data() as a view would, so both the row mapping and the forwarding of
// cells take part in each comparison.
QStringList Column0(const QAbstractItemModel& model)
{
    QStringList listTexts;
    for (int iRow = 0; iRow < model.rowCount(); ++iRow)
        listTexts << model.index(iRow, 0).data().toString();
    return listTexts;
}

// The rows a rowsInserted / rowsRemoved / dataChanged spy saw, as "first-last".
QStringList Ranges(const QSignalSpy& spy)
{
    QStringList listRanges;
    // The second argument tells the signals apart: an index for dataChanged, a row number for the
    // row signals. rowsInserted(parent, 2, 6) becomes "2-6". Columns are dropped, so tests that
    // care about them look at the spy's arguments themselves.
    for (const QList<QVariant>& listArgs : spy)
    {
        // dataChanged(topLeft, bottomRight, ...) or rows...(parent, first, last).
        if (listArgs.at(1).userType() == qMetaTypeId<QModelIndex>())
            listRanges << QStringLiteral("%1-%2")
                              .arg(listArgs.at(0).toModelIndex().row())
                              .arg(listArgs.at(1).toModelIndex().row());
        else
            listRanges << QStringLiteral("%1-%2").arg(listArgs.at(1).toInt()).arg(listArgs.at(2).toInt());
    }
    return listRanges;
}

// A combined model of three columns with iOwnRows own rows ("own<r>.<c>"), watched by the tester.
struct CCombined
{
    // The member initializers run before this body, so the tester is already attached and checks
    // the column change and each own row appended here. Three columns against the two of
    // MakeModel's default leave one column that such a sub-model cannot fill.
    explicit CCombined(int iOwnRows = 0)
    {
        model.setColumnCount(3);
        for (int iRow = 0; iRow < iOwnRows; ++iRow)
        {
            QList<QStandardItem*> listItems;
            for (int iColumn = 0; iColumn < 3; ++iColumn)
                listItems << new QStandardItem(QStringLiteral("own%1.%2").arg(iRow).arg(iColumn));
            model.appendRow(listItems);
        }
    }

    // Declared before the tester, so it is built first and destroyed last; the tester takes its
    // address.
    CCombinationModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

// Each test builds its own CCombined, so nothing carries over between them. The expected numbers
// follow one rule: combined row = own rows + rows of the sub-models registered earlier + row
// within the sub-model. Most sub-models are children of the combined model, which then deletes
// them; the tests that own one elsewhere hold it in a unique_ptr.
class tst_CombinationModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy looks argument types up in the meta-type system when it is built, so the
        // types carried by headerDataChanged and layoutChanged are registered before any test
        // makes a spy.
        qRegisterMetaType<Qt::Orientation>();
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }

    // Keys 10, 20, 30, 5 are deliberately not ascending: the model with key 5 still comes last, so
    // registration order decides and not the key. Own rows take 0-1, a row 2, b rows 3-5, the
    // empty model none, d rows 6-7.
    void rowsInRegistrationOrderAfterOwnRows()
    {
        CCombined combined(2);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 1, &model);
        QStandardItemModel* pB = MakeModel("b", 3, &model);
        QStandardItemModel* pEmpty = MakeModel("e", 0, &model);
        QStandardItemModel* pD = MakeModel("d", 2, &model);
        QVERIFY(model.AddModel(10, pA));
        QVERIFY(model.AddModel(20, pB));
        QVERIFY(model.AddModel(30, pEmpty));
        QVERIFY(model.AddModel(5, pD));

        QCOMPARE(Column0(model),
                 QStringList({"own0.0", "own1.0", "a0.0", "b0.0", "b1.0", "b2.0", "d0.0", "d1.0"}));
        QCOMPARE(model.columnCount(), 3);
        // A combined cell has no children, even where a sub-model answers it.
        QCOMPARE(model.rowCount(model.index(3, 0)), 0);
        QVERIFY(!model.hasChildren(model.index(3, 0)));
        QCOMPARE(model.GetModels(), std::vector<QAbstractItemModel*>({pA, pB, pEmpty, pD}));

        // Rows 0 and 1 are the combined model's own, and no sub-model is named for them.
        QCOMPARE(model.GetModel(model.index(1, 0)), nullptr);
        QCOMPARE(model.GetModel(model.index(2, 0)), pA);
        QCOMPARE(model.GetModel(model.index(5, 2)), pB);
        QCOMPARE(model.GetModel(model.index(6, 0)), pD);
        // The index belongs to pB and not to the combined model, so it is refused although pB is
        // registered.
        QCOMPARE(model.GetModel(pB->index(0, 0)), nullptr);
        // Row 4 less b's first row 3 is b's row 1. The way back adds: d starts at 6, so its row 1
        // is combined row 7. The column is the same on both sides.
        QCOMPARE(model.MapToModel(model.index(4, 1)), pB->index(1, 1));
        QCOMPARE(model.MapToModel(model.index(0, 0)), QModelIndex());
        QCOMPARE(model.MapFromModel(pD->index(1, 1)), model.index(7, 1));
        QStandardItemModel foreign(1, 1);
        QCOMPARE(model.MapFromModel(foreign.index(0, 0)), QModelIndex());
        QCOMPARE(model.GetKeyModel(5), pD);

        // The own rows stay QStandardItemModel's: its item calls know them, and only them.
        QCOMPARE(model.item(1, 2)->text(), QStringLiteral("own1.2"));
        QCOMPARE(model.itemFromIndex(model.index(1, 0)), model.item(1, 0));
        QCOMPARE(model.itemFromIndex(model.index(2, 0)), nullptr);
        // The count is read again after the item lookups: asking for the item of a sub-model's row
        // must not add an own row.
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.indexFromItem(model.item(0, 1)), model.index(0, 1));
    }

    void ownRowsChangedAfterSubModels()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 2, &model);
        QVERIFY(model.AddModel(1, pA));
        QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);

        // An appended own row goes behind the last own row, not behind the last combined one: it
        // becomes row 1, and a moves from rows 1-2 to 2-3.
        model.appendRow(new QStandardItem("own1.0"));
        QCOMPARE(Ranges(spyInserted), QStringList({"1-1"}));
        QCOMPARE(Column0(model), QStringList({"own0.0", "own1.0", "a0.0", "a1.0"}));
        QCOMPARE(model.GetModel(model.index(2, 0)), pA);

        // Removing both own rows brings a's first row down to 0, so combined and sub-model rows
        // now have the same numbers.
        QVERIFY(model.removeRows(0, 2));
        QCOMPARE(Column0(model), QStringList({"a0.0", "a1.0"}));
        QCOMPARE(model.MapFromModel(pA->index(1, 0)), model.index(1, 0));
        // Rows past the own ones are not QStandardItemModel's to remove.
        QVERIFY(!model.removeRows(0, 1));
        QCOMPARE(model.rowCount(), 2);
    }

    void cellsAnsweredByTheOwningModel()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 2, &model);
        // Combined row 2 is a's row 1. Its extra role and its flags, which lack the editable bit
        // an item has by default, differ from those of its neighbours, so an answer from the wrong
        // cell would be noticed.
        pA->item(1, 0)->setData(4711u, Qt::UserRole + 1);
        pA->item(1, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QVERIFY(model.AddModel(1, pA));

        const QModelIndex miCell = model.index(2, 0);
        QCOMPARE(miCell.data(Qt::UserRole + 1).toUInt(), 4711u);
        QCOMPARE(model.flags(miCell), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QCOMPARE(model.itemData(miCell), pA->itemData(pA->index(1, 0)));
        QCOMPARE(model.flags(model.index(1, 1)), pA->flags(pA->index(0, 1)));
        // The combined model's third column is a cell the two-column sub-model does not have.
        QCOMPARE(model.index(1, 2).data(), QVariant());
        QCOMPARE(model.flags(model.index(1, 2)), Qt::NoItemFlags);
        QVERIFY(model.itemData(model.index(1, 2)).isEmpty());

        QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
        // The value is written into the sub-model, and the change comes back once as combined row
        // 1, the row of a's row 0.
        QVERIFY(model.setData(model.index(1, 1), "edited"));
        QCOMPARE(pA->item(0, 1)->text(), QStringLiteral("edited"));
        QCOMPARE(Ranges(spyChanged), QStringList({"1-1"}));
        // Writing to the column that a lacks is refused. The same column of own row 0 is accepted,
        // since the combined model has an item there, and a keeps its earlier text.
        QVERIFY(!model.setData(model.index(1, 2), "nowhere"));
        QVERIFY(model.setData(model.index(0, 2), "own edited"));
        QCOMPARE(model.item(0, 2)->text(), QStringLiteral("own edited"));
        QCOMPARE(pA->item(0, 1)->text(), QStringLiteral("edited"));
    }

    void subModelDataChangesArriveAsCombinedRows()
    {
        CCombined combined(2);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 1, &model);
        QStandardItemModel* pB = MakeModel("b", 3, &model);
        QCOMPARE(model.AddModels({{1, pA}, {2, pB}}), 2);
        QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);

        // Two own rows and one of a put b's first row at 3, so b's row 2 is combined row 5. The
        // list of changed roles must pass through unaltered.
        pB->item(2, 1)->setData(7, Qt::UserRole + 140);
        QCOMPARE(spyChanged.count(), 1);
        QCOMPARE(spyChanged.at(0).at(0).toModelIndex(), model.index(5, 1));
        QCOMPARE(spyChanged.at(0).at(1).toModelIndex(), model.index(5, 1));
        QCOMPARE(spyChanged.at(0).at(2).value<QVector<int>>(), QVector<int>({Qt::UserRole + 140}));
        QCOMPARE(model.index(5, 1).data(Qt::UserRole + 140).toInt(), 7);

        spyChanged.clear();
        // A block is shifted as a whole: b's rows 0-2 become 3-5. Its last column stays 1 and is
        // not widened to the combined model's third column.
        emit pB->dataChanged(pB->index(0, 0), pB->index(2, 1));
        QCOMPARE(Ranges(spyChanged), QStringList({"3-5"}));
        QCOMPARE(spyChanged.at(0).at(1).toModelIndex().column(), 1);

        // Headers are the combined model's own.
        QSignalSpy spyHeader(&model, &QAbstractItemModel::headerDataChanged);
        // No header was set on the combined model, so section 0 still shows Qt's default number,
        // counted from 1.
        pA->setHeaderData(0, Qt::Horizontal, "sub header");
        QCOMPARE(spyHeader.count(), 0);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
    }

    void subModelRowsInsertedAndRemoved()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 2, &model);
        QStandardItemModel* pEmpty = MakeModel("e", 0, &model);
        QStandardItemModel* pC = MakeModel("c", 1, &model);
        QCOMPARE(model.AddModels({{1, pA}, {2, pEmpty}, {3, pC}}), 3);
        QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy spyRemoved(&model, &QAbstractItemModel::rowsRemoved);

        // With a at rows 1-2, its new row 1 is combined row 2. That makes a three rows long, so
        // the empty model's place moves from 3 to 4.
        pA->insertRow(1, new QStandardItem("a-new"));
        // The list holds the two columns of one row. It goes in at 4, where c also starts at that
        // moment; it must land before c, which moves on to 5.
        pEmpty->appendRow({new QStandardItem("e-new0"), new QStandardItem("e-new1")});
        QCOMPARE(Ranges(spyInserted), QStringList({"2-2", "4-4"}));
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "a-new", "a1.0", "e-new0", "c0.0"}));
        QCOMPARE(model.GetModel(model.index(4, 0)), pEmpty);
        QCOMPARE(model.MapFromModel(pC->index(0, 1)), model.index(5, 1));

        // Combined rows 1-2 go, and both later models move down by two: the formerly empty one to
        // row 2, c to row 3.
        pA->removeRows(0, 2);
        QCOMPARE(Ranges(spyRemoved), QStringList({"1-2"}));
        QCOMPARE(Column0(model), QStringList({"own0.0", "a1.0", "e-new0", "c0.0"}));
        QCOMPARE(model.GetModel(model.index(3, 0)), pC);
    }

    void manyModelsAreOneInsertion()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pKept = MakeModel("k", 1, &model);
        QVERIFY(model.AddModel(1, pKept));
        QSignalSpy spyAbout(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);

        QStandardItemModel* pA = MakeModel("a", 2, &model);
        QStandardItemModel* pB = MakeModel("b", 0, &model);
        QStandardItemModel* pC = MakeModel("c", 3, &model);
        QStandardItemModel* pSameKey = MakeModel("x", 1, &model);
        // Accepted are 2 with pA, 3 with the empty pB and 5 with pC. Refused are key 1, held by
        // pKept, the null model, pA offered again under 6, and the second use of key 3. The last
        // two clash only with earlier entries of the same call, so entries have to be checked
        // against each other as well.
        const int iAdded =
            model.AddModels({{2, pA}, {3, pB}, {1, pSameKey}, {4, nullptr}, {5, pC}, {6, pA}, {3, pSameKey}});
        QCOMPARE(iAdded, 3);
        // Two rows exist and the accepted models bring 2 + 0 + 3, hence 2-6. The range is
        // announced before the rows appear, so refused entries must already be left out of it.
        QCOMPARE(Ranges(spyAbout), QStringList({"2-6"}));
        QCOMPARE(Ranges(spyInserted), QStringList({"2-6"}));
        QCOMPARE(Column0(model), QStringList({"own0.0", "k0.0", "a0.0", "a1.0", "c0.0", "c1.0", "c2.0"}));
        QCOMPARE(model.GetModels(), std::vector<QAbstractItemModel*>({pKept, pA, pB, pC}));
        QVERIFY(!model.HasKey(4));
        QVERIFY(!model.HasKey(6));

        spyInserted.clear();
        // A model without rows is registered and counted, but no insertion is told: a Qt row range
        // cannot be empty.
        QCOMPARE(model.AddModels({{7, MakeModel("n", 0, &model)}}), 1);
        QCOMPARE(spyInserted.count(), 0);
        QVERIFY(model.HasKey(7));
    }

    void refusedModels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("null model") << "null";
        QTest::newRow("key registered already") << "key";
        QTest::newRow("model registered under another key") << "model";
        QTest::newRow("the combined model itself") << "self";
        QTest::newRow("model of another thread") << "thread";
    }
    void refusedModels()
    {
        QFETCH(QString, kind);
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 1, &model);
        QVERIFY(model.AddModel(1, pA));
        // The thread is never started; belonging to it is enough for the refusal. It is declared
        // before upForeign, so the model is deleted before the thread object.
        QThread otherThread;
        // Made without a parent because QObject::moveToThread does not move an object that has
        // one.
        std::unique_ptr<QStandardItemModel> upForeign(MakeModel("f", 1, nullptr));
        QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);

        QAbstractItemModel* pOffered = MakeModel("o", 1, &model);
        // A fresh model under the free key 2 would be accepted. Each case replaces either the
        // model or the key, so the refusal has a single cause.
        unsigned int uKey = 2;
        if (kind == "null")
            pOffered = nullptr;
        else if (kind == "key")
            uKey = 1;
        else if (kind == "model")
            pOffered = pA;
        else if (kind == "self")
            pOffered = &model;
        else if (kind == "thread")
        {
            upForeign->moveToThread(&otherThread);
            pOffered = upForeign.get();
        }

        QVERIFY(!model.AddModel(uKey, pOffered));
        // The same pair goes through the batch call too; both ways must refuse it and leave rows,
        // keys and models as they were.
        QCOMPARE(model.AddModels({{uKey, pOffered}}), 0);
        QCOMPARE(spyInserted.count(), 0);
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0"}));
        QCOMPARE(model.GetModels(), std::vector<QAbstractItemModel*>({pA}));
        QCOMPARE(model.GetKeyModel(1), pA);
        QVERIFY(!model.HasKey(2));
    }

    void removingAModelRenumbersTheLaterOnes()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        // No Qt parent, so this pointer stays the owner after the model is registered and after it
        // is removed.
        std::unique_ptr<QStandardItemModel> upA(MakeModel("a", 1, nullptr));
        // A QPointer turns null when its object is deleted, which is how the test sees b go.
        QPointer<QStandardItemModel> ptrB = MakeModel("b", 2, &model);
        QStandardItemModel* pC = MakeModel("c", 2, &model);
        QCOMPARE(model.AddModels({{1, upA.get()}, {2, ptrB.data()}, {3, pC}}), 3);
        QSignalSpy spyRemoved(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);

        // Rows are own 0, a 1, b 2-3, c 4-5. Taking b out brings c to 2-3, and both the mapping
        // and c's later signals must use the new start: c's row 1 is then row 3. No event loop
        // runs before the null check, so b is deleted within the call.
        QVERIFY(model.RemoveModel(2));
        QCOMPARE(Ranges(spyRemoved), QStringList({"2-3"}));
        QVERIFY2(ptrB.isNull(), "a sub-model whose Qt parent is the combined model goes with its rows");
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "c0.0", "c1.0"}));
        QCOMPARE(model.GetModel(model.index(3, 0)), pC);
        QCOMPARE(model.MapFromModel(pC->index(1, 0)), model.index(3, 0));
        pC->item(1, 0)->setText("c changed");
        QCOMPARE(Ranges(spyChanged), QStringList({"3-3"}));

        // A model owned elsewhere is only let go: it lives on, and is not heard any more.
        QVERIFY(model.RemoveModel(1));
        QCOMPARE(Column0(model), QStringList({"own0.0", "c0.0", "c changed"}));
        spyChanged.clear();
        upA->item(0, 0)->setText("a changed");
        upA->appendRow(new QStandardItem("a1"));
        QCOMPARE(spyChanged.count(), 0);
        QCOMPARE(model.rowCount(), 3);

        // Key 1 was just removed and 99 was never registered; both answer false.
        QVERIFY(!model.RemoveModel(1));
        QVERIFY(!model.RemoveModel(99));
        // A removed key is free again, but its new model goes to the end and not to b's old place.
        QVERIFY(model.AddModel(2, MakeModel("again", 1, &model)));
        QCOMPARE(Column0(model), QStringList({"own0.0", "c0.0", "c changed", "again0.0"}));
    }

    void subModelDeletedBehindTheModelsBack()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 1, &model);
        QStandardItemModel* pB = MakeModel("b", 2, &model);
        QStandardItemModel* pEmpty = MakeModel("e", 0, &model);
        QStandardItemModel* pC = MakeModel("c", 1, &model);
        QCOMPARE(model.AddModels({{1, pA}, {2, pB}, {3, pEmpty}, {4, pC}}), 4);
        // Points at c's only row, 4 at this time, and has to follow it when rows above disappear.
        QPersistentModelIndex miKeptOnC = model.index(4, 1);
        QSignalSpy spyRemoved(&model, &QAbstractItemModel::rowsRemoved);

        // Once pB's destruction reaches QObject, its item-model part is gone and its rowCount()
        // can no longer be asked. The range 2-3 must therefore come from what the combined model
        // itself knows of b.
        delete pB;
        QCOMPARE(Ranges(spyRemoved), QStringList({"2-3"}));
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "c0.0"}));
        QVERIFY(!model.HasKey(2));
        QCOMPARE(model.GetModels(), std::vector<QAbstractItemModel*>({pA, pEmpty, pC}));
        QCOMPARE(miKeptOnC, QPersistentModelIndex(model.index(2, 1)));

        // It had no rows, so the removal count stays at 1 while its key is still given up.
        delete pEmpty;
        QCOMPARE(spyRemoved.count(), 1);
        QVERIFY(!model.HasKey(3));

        QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
        // Own row 0 and a's row 1 are what is left above c, so its change is told as row 2.
        pC->item(0, 0)->setText("c changed");
        QCOMPARE(Ranges(spyChanged), QStringList({"2-2"}));
        QVERIFY(model.AddModel(2, MakeModel("b", 1, &model)));
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "c changed", "b0.0"}));
    }

    void subModelLayoutMoveAndReset()
    {
        CCombined combined(1);
        CCombinationModel& model = combined.model;
        QStandardItemModel* pA = MakeModel("a", 1, &model);
        auto* pList = new QStringListModel({"z", "x", "y"}, &model);
        QStandardItemModel* pC = MakeModel("c", 2, &model);
        QCOMPARE(model.AddModels({{1, pA}, {2, pList}, {3, pC}}), 3);
        // The list takes rows 2-4 as z, x, y, so row 3 is x. The list has one column: the index in
        // column 2 has no cell of the list behind it and must still travel with the row.
        const QPersistentModelIndex miOnX = model.index(3, 0);
        const QPersistentModelIndex miOnXColumn2 = model.index(3, 2);
        const QPersistentModelIndex miOnC = model.index(5, 1);

        // The sub-model sorts itself: our persistent indexes follow its rows, the others stay.
        QSignalSpy spyLayout(&model, &QAbstractItemModel::layoutChanged);
        // Sorting gives x, y, z, so x goes from row 3 to 2, and the indexes in columns 0 and 2
        // both go along. c's index stays at row 5 because the list keeps its length.
        pList->sort(0);
        QCOMPARE(spyLayout.count(), 1);
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "x", "y", "z", "c0.0", "c1.0"}));
        QCOMPARE(miOnX.row(), 2);
        QCOMPARE(miOnX.data().toString(), QStringLiteral("x"));
        QCOMPARE(miOnXColumn2.row(), 2);
        QCOMPARE(miOnXColumn2.column(), 2);
        QCOMPARE(miOnC.row(), 5);

        QSignalSpy spyMoved(&model, &QAbstractItemModel::rowsMoved);
        // Moves x behind z. The destination is the row to insert before, counted before the move:
        // list rows 0 and 3 become combined 2 and 5, although x ends up at row 4.
        QVERIFY(pList->moveRows(QModelIndex(), 0, 1, QModelIndex(), 3));
        QCOMPARE(spyMoved.count(), 1);
        QCOMPARE(spyMoved.at(0).at(1).toInt(), 2);
        QCOMPARE(spyMoved.at(0).at(4).toInt(), 5);
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "y", "z", "x", "c0.0", "c1.0"}));
        QCOMPARE(miOnX.row(), 4);

        QSignalSpy spyReset(&model, &QAbstractItemModel::modelReset);
        // The list resets itself, and that is told as one reset of the combined model. It shrinks
        // from three rows to one, so c now starts at row 3.
        pList->setStringList({"only"});
        QCOMPARE(spyReset.count(), 1);
        QCOMPARE(Column0(model), QStringList({"own0.0", "a0.0", "only", "c0.0", "c1.0"}));
        QCOMPARE(model.GetModel(model.index(3, 0)), pC);

        // A sub-model's own columns changing changes what its cells show.
        QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
        // The combined model keeps its three columns. c's cells slide one to the right, so c0.0
        // shows in column 1, and c's rows 3-4 are told as changed data.
        pC->insertColumn(0);
        QCOMPARE(Ranges(spyChanged), QStringList({"3-4"}));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("c0.0"));
    }

    void combinationModelAsSubModel()
    {
        // A device's model is itself a combined model with rows of its own.
        CCombined outer(0);
        // A child of the outer model, so removing key 1 below also deletes it.
        auto* pDevice = new CCombinationModel(&outer.model);
        QAbstractItemModelTester innerTester(pDevice, QAbstractItemModelTester::FailureReportingMode::Fatal);
        pDevice->setColumnCount(2);
        pDevice->appendRow({new QStandardItem("panel"), new QStandardItem("type")});
        QVERIFY(outer.model.AddModel(1, pDevice));
        // The device model is registered already, so this insertion passes through two levels: row
        // 0 of the inner model is row 1 of the device and, with no own rows outside, row 1 of the
        // outer model.
        QVERIFY(pDevice->AddModel(1, MakeModel("inner", 1, pDevice)));
        QCOMPARE(Column0(outer.model), QStringList({"panel", "inner0.0"}));

        QSignalSpy spyChanged(&outer.model, &QAbstractItemModel::dataChanged);
        // A change of the device's own item must also reach the outer model, not only changes of
        // its sub-model.
        pDevice->item(0, 1)->setText("type changed");
        QCOMPARE(Ranges(spyChanged), QStringList({"0-0"}));
        QCOMPARE(outer.model.index(0, 1).data().toString(), QStringLiteral("type changed"));
        // Removing the device takes its own row and the nested model's row together.
        QVERIFY(outer.model.RemoveModel(1));
        QCOMPARE(outer.model.rowCount(), 0);
    }
};

// The models hold plain text and no icons, so a core application is enough.
QTEST_GUILESS_MAIN(tst_CombinationModel)
#include "tst_combinationmodel.moc"
