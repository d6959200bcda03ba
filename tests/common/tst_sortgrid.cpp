#include "SortButtonHeader.h"
#include "SortGridByColumn.h"
#include "SqlDataSet.h"
#include "fixture_database.h"

#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

class TestSortGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<QTableView> grid;
    SortButtonHeader* header = nullptr;
    SqlDataSet* dataSet = nullptr;

    QList<int> columnValues(int column) const
    {
        QList<int> values;
        while (dataSet->canFetchMore())
            dataSet->fetchMore();
        for (int row = 0; row < dataSet->rowCount(); ++row)
            values << dataSet->record(row).value(column).toInt();
        return values;
    }

    void openOn(const QString& statement)
    {
        dataSet->setStatement(statement);
        QVERIFY2(dataSet->open(), qPrintable(dataSet->lastErrorText()));
    }

    // A point in the upper or lower half of a column's sort button.
    QPoint buttonPoint(int column, bool upper) const
    {
        const QRect button = header->sortButtonRect(column);
        return QPoint(button.center().x(), upper ? button.top() + 1 : button.bottom() - 1);
    }

    void click(const QPoint& press, const QPoint& release)
    {
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, press);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, release);
    }

private slots:
    void init()
    {
        database = std::make_unique<TestDatabase>(QStringLiteral("sortgrid"));
        QVERIFY(database->exec(QStringLiteral(
            "CREATE TABLE Mobily (IdMobil INTEGER, Obec TEXT(50), VyrobniCislo TEXT(20))")));
        QVERIFY(database->exec(
            QStringLiteral("CREATE TABLE Klienti (IdKlient INTEGER, Firma TEXT(120))")));
        QVERIFY(database->exec(QStringLiteral("INSERT INTO Mobily VALUES (1, 'Brno', 'S300'), "
                                              "(2, 'Praha', 'S100'), (3, 'Ostrava', 'S400'), "
                                              "(4, 'Cheb', 'S200')")));
        grid = std::make_unique<QTableView>();
        header = InstallSortButtonHeader(grid.get());
        dataSet = new SqlDataSet(grid.get());
        dataSet->setConnection(database->db());
        grid->setModel(dataSet);
        grid->resize(600, 300);
    }

    void cleanup()
    {
        grid.reset();
        database.reset();
    }

    void installKeepsOneHeader()
    {
        QCOMPARE(grid->horizontalHeader(), header);
        QCOMPARE(InstallSortButtonHeader(grid.get()), header);
        QCOMPARE(header->SortState(), SortButtonHeader::noSort);
    }

    void sortReopensWithParametersAndPosition()
    {
        openOn(
            QStringLiteral("SELECT *\r\nFROM Mobily\r\nWHERE IdMobil > :MinId\r\nORDER BY Obec;"));
        dataSet->setParameter(QStringLiteral("MinId"), 1);
        QVERIFY(dataSet->open());
        QCOMPARE(columnValues(0), (QList<int>{4, 3, 2}));
        grid->setCurrentIndex(dataSet->index(1, 1)); // Ostrava, IdMobil 3
        dataSet->setHeaderData(2, Qt::Horizontal, QStringLiteral("Výrobní číslo"));
        grid->setColumnHidden(0, true);
        grid->setColumnWidth(1, 123);

        header->setSortState(2 * 2 + 1);
        QVERIFY(SortGridByColumn(grid.get(), dataSet));
        QCOMPARE(dataSet->statement(),
                 QStringLiteral(
                     "SELECT * FROM Mobily WHERE IdMobil > :MinId ORDER BY VyrobniCislo DESC;"));
        QCOMPARE(dataSet->parameterValues(), QVariantList{1});
        QCOMPARE(columnValues(0), (QList<int>{3, 4, 2}));
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->currentIndex().column(), 1);
        QCOMPARE(dataSet->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Výrobní číslo"));
        QVERIFY(grid->isColumnHidden(0));
        QCOMPARE(grid->columnWidth(1), 123);

        header->setSortState(SortButtonHeader::noSort);
        QVERIFY(SortGridByColumn(grid.get(), dataSet));
        QCOMPARE(dataSet->statement(),
                 QStringLiteral("SELECT * FROM Mobily WHERE IdMobil > :MinId;"));
        QCOMPARE(dataSet->parameterValues(), QVariantList{1});
        QCOMPARE(grid->currentIndex().row(), dataSet->locate(QStringLiteral("IdMobil"), 3));
    }

    void tableFieldsComeFromTheConnection()
    {
        openOn(QStringLiteral("SELECT Mobily.*, Klienti.Firma FROM Mobily LEFT JOIN Klienti ON "
                              "Mobily.IdMobil = Klienti.IdKlient"));
        header->setSortState(2 * 2);
        QVERIFY(SortGridByColumn(grid.get(), dataSet));
        QVERIFY(dataSet->statement().endsWith(QLatin1String(" ORDER BY Mobily.VyrobniCislo")));
        QCOMPARE(columnValues(0), (QList<int>{2, 4, 1, 3}));
    }

    void sortColumnOutsideTheDataSetChangesNothing()
    {
        const QString statement = QStringLiteral("SELECT * FROM Mobily ORDER BY Obec");
        openOn(statement);
        header->setSortState(7 * 2);
        QVERIFY(!SortGridByColumn(grid.get(), dataSet));
        QCOMPARE(dataSet->statement(), statement);
        QVERIFY(dataSet->isOpen());
    }

    void closedConnectionLeavesTheDataSetClosed()
    {
        const QString statement = QStringLiteral("SELECT * FROM Mobily ORDER BY Obec");
        openOn(statement);
        header->setSortState(2);
        QSqlDatabase connection = database->db();
        connection.close();
        QVERIFY(!SortGridByColumn(grid.get(), dataSet));
        QVERIFY(!dataSet->isOpen());
        QCOMPARE(dataSet->statement(), statement);
    }

    void buttonClick_data()
    {
        QTest::addColumn<int>("pressColumn");
        QTest::addColumn<bool>("pressUpper");
        QTest::addColumn<int>("releaseColumn");
        QTest::addColumn<bool>("releaseUpper");
        QTest::addColumn<int>("expected"); // -1: no request
        QTest::newRow("upper half ascends") << 1 << true << 1 << true << 2;
        QTest::newRow("lower half descends") << 2 << false << 2 << false << 5;
        QTest::newRow("first column lower half") << 0 << false << 0 << false << 1;
        QTest::newRow("released on the other half") << 1 << true << 1 << false << -1;
        QTest::newRow("released on another column") << 1 << true << 2 << true << -1;
    }
    void buttonClick()
    {
        QFETCH(int, pressColumn);
        QFETCH(bool, pressUpper);
        QFETCH(int, releaseColumn);
        QFETCH(bool, releaseUpper);
        QFETCH(int, expected);
        openOn(QStringLiteral("SELECT * FROM Mobily"));
        QSignalSpy requests(header, &SortButtonHeader::OnSortCol);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QVERIFY(header->sortButtonsShown());
        QVERIFY(!grid->grab().isNull()); // paints the buttons

        click(buttonPoint(pressColumn, pressUpper), buttonPoint(releaseColumn, releaseUpper));
        if (expected < 0) {
            QCOMPARE(requests.count(), 0);
            QCOMPARE(header->SortState(), SortButtonHeader::noSort);
        } else {
            QCOMPARE(requests.count(), 1);
            QCOMPARE(requests.at(0).at(0).value<QTableView*>(), grid.get());
            QCOMPARE(requests.at(0).at(1).toInt(), expected);
            QCOMPARE(header->SortState(), expected);
        }
        // The press belongs to the button: the column is not selected.
        QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());
    }

    void titleClickIsNoSortRequest()
    {
        openOn(QStringLiteral("SELECT * FROM Mobily"));
        QSignalSpy requests(header, &SortButtonHeader::OnSortCol);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const QPoint title(header->sectionViewportPosition(1) + 5, header->height() / 2);
        click(title, title);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(header->SortState(), SortButtonHeader::noSort);
    }

    void buttonsNeedAHandlerAndTheFlag()
    {
        openOn(QStringLiteral("SELECT * FROM Mobily"));
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        QVERIFY(!header->sortButtonsShown());
        click(buttonPoint(1, true), buttonPoint(1, true));
        QCOMPARE(header->SortState(), SortButtonHeader::noSort);

        QSignalSpy requests(header, &SortButtonHeader::OnSortCol);
        header->setSortButtonsEnabled(false);
        QVERIFY(!header->sortButtonsShown());
        click(buttonPoint(1, true), buttonPoint(1, true));
        QCOMPARE(requests.count(), 0);
        QCOMPARE(header->SortState(), SortButtonHeader::noSort);
    }

    void chosenHalfIsDrawn()
    {
        openOn(QStringLiteral("SELECT * FROM Mobily"));
        QSignalSpy requests(header, &SortButtonHeader::OnSortCol);
        header->setSortState(1 * 2 + 1);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const QRect button = header->sortButtonRect(1);
        const QColor highlight = header->palette().color(QPalette::Highlight);
        // Beside the arrows, inside the border.
        const QPoint upper(button.left() + 1, button.top() + button.height() / 4);
        const QPoint lower(button.left() + 1, button.bottom() - button.height() / 4);
        QImage image = header->viewport()->grab().toImage();
        QCOMPARE(QColor(image.pixel(lower)), highlight);
        QVERIFY(QColor(image.pixel(upper)) != highlight);
        QVERIFY(QColor(image.pixel(header->sortButtonRect(0).topLeft() + QPoint(1, 2))) !=
                highlight);

        header->setSortButtonsEnabled(false);
        image = header->viewport()->grab().toImage();
        QVERIFY(QColor(image.pixel(lower)) != highlight);
    }

    void clickSortsTheGrid()
    {
        openOn(QStringLiteral("SELECT * FROM Mobily;"));
        connect(header, &SortButtonHeader::OnSortCol, this,
                [this](QTableView* sender, int) { SortGridByColumn(sender, dataSet); });
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        click(buttonPoint(2, false), buttonPoint(2, false));
        QCOMPARE(dataSet->statement(),
                 QStringLiteral("SELECT * FROM Mobily ORDER BY VyrobniCislo DESC;"));
        QCOMPARE(columnValues(0), (QList<int>{3, 1, 4, 2}));
        click(buttonPoint(1, true), buttonPoint(1, true));
        QCOMPARE(dataSet->statement(), QStringLiteral("SELECT * FROM Mobily ORDER BY Obec;"));
        QCOMPARE(columnValues(0), (QList<int>{1, 4, 3, 2}));
    }
};

QTEST_MAIN(TestSortGrid)
#include "tst_sortgrid.moc"
