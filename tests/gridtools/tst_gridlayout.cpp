/*
 * Tests saved layouts of the service calls grid. One IntakeFixture is started in initTestCase and
 * its default columns are captured. badFile writes bad content at the layout path and calls
 * LoadLayouts, expecting one new layout event naming the reason and unchanged columns. roundTrip
 * drops that fixture, arranges and saves the columns through the popup menu, then starts a new
 * fixture holding the saved file and expects the same arrangement back.
 */
#include "fixture_intake.h"

#include "GridLayoutFile.h"
#include "GridLayouts.h"
#include "GridTools.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"
#include "TFrmMain.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

namespace {
const QString Grid = QStringLiteral("DBGridServices");

// Takes the columns by value and returns the changed copy; the loop breaks after the move because
// takeAt and prepend shift the indices.
QList<GridLayoutColumn> changed(QList<GridLayoutColumn> columns)
{
    // Obec first, wider and renamed; Ulice hidden.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].field == "Obec") {
            GridLayoutColumn town = columns.takeAt(i);
            town.width = 173;
            town.title = "Město";
            columns.prepend(town);
            break;
        }
    }
    for (GridLayoutColumn& column : columns) {
        if (column.field == "Ulice") {
            column.visible = false;
            column.width = 0;
        }
    }
    return columns;
}

// Lists only visible columns, as field, quoted title and width, so a hidden column does not count
// in the comparison.
QString describe(const QList<GridLayoutColumn>& columns)
{
    QStringList texts;
    for (const GridLayoutColumn& column : columns) {
        if (column.visible)
            texts
                << QStringLiteral("%1 \"%2\" %3").arg(column.field, column.title).arg(column.width);
    }
    return texts.join(", ");
}
} // namespace

// Saved grid layouts through the main window: "Uložit vzhled tabulky", loading at start, and the
// files that must not be used.
class TestGridLayout : public QObject
{
    Q_OBJECT

    QList<GridLayoutColumn> defaultColumns;
    std::unique_ptr<IntakeFixture> started; // the window the bad files are offered to

    static QTableView* grid(IntakeFixture& fixture)
    {
        return fixture.window().findChild<QTableView*>(Grid);
    }
    static QStringList layoutEvents(IntakeFixture& fixture)
    {
        // Layout events are the event lines containing the text of message 1081.
        return fixture.eventLines().filter(GetMsg(1081));
    }

private slots:
    void initTestCase()
    {
        started = std::make_unique<IntakeFixture>();
        QVERIFY(started->startWindow());
        // Waits until the grid has columns, then keeps them as the defaults every bad file must
        // leave in place.
        QTRY_VERIFY(!GridLayouts::Capture(grid(*started)).isEmpty());
        defaultColumns = GridLayouts::Capture(grid(*started));
        QVERIFY(!QFile::exists(GridLayouts::layoutPath(Grid)));
        QVERIFY(layoutEvents(*started).isEmpty()); // a missing file is no event
    }
    void cleanupTestCase() { started.reset(); }

    void badFile_data()
    {
        // good is a valid file of the changed columns, so it contains "Obec", "Ulice", "173" and
        // "Město" to edit. edited replaces only the first match; when the text is missing it
        // returns content that is no layout at all.
        const QByteArray good = GridLayoutFile::serialize(Grid, changed(defaultColumns));
        const auto edited = [&good](const char* from, const QByteArray& to) {
            QByteArray text = good;
            const qsizetype at = text.indexOf(from);
            return at < 0 ? QByteArray("no such text in the layout")
                          : text.replace(at, qstrlen(from), to);
        };
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("reason");
        QTest::newRow("not JSON") << QByteArray("Obec;Ulice;") << 1084;
        QTest::newRow("empty") << QByteArray() << 1084;
        QTest::newRow("truncated") << good.left(good.size() / 2) << 1084;
        QTest::newRow("another format") << edited("movexa-grid-layout", "x-layout") << 1084;
        QTest::newRow("another grid's") << edited("\"DBGridServices\"", "\"DbGridErrors\"") << 1085;
        QTest::newRow("field not in the list")
            << edited("\"Obec\"", "\"Obec; DROP TABLE Mobily\"") << 1087;
        QTest::newRow("field twice") << edited("\"Ulice\"", "\"Obec\"") << 1088;
        QTest::newRow("negative width") << edited("173", "-5") << 1089;
        QTest::newRow("huge width") << edited("173", "1e9") << 1089;
        QTest::newRow("width as text") << edited("173", "\"173\"") << 1086;
        QTest::newRow("title too long") << edited("Město", QByteArray(300, 'M')) << 1090;
        // A valid layout padded with 300 KiB of spaces.
        QTest::newRow("too large") << good + QByteArray(300 * 1024, ' ') << 1083;
        QTest::newRow("a folder") << QByteArray("folder") << 1082;
    }
    // Left alone with an event naming the reason; the grid keeps its own columns. (Offered to
    // the started window as its start does; a whole new window each time takes seconds.)
    void badFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, reason);
        const QString path = GridLayouts::layoutPath(Grid);
        // Clears both a file and a folder left by an earlier row before writing this row's
        // content.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (content == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        const qsizetype before = layoutEvents(*started).size();
        // Loads into the already started window, as its start does, instead of starting a new one.
        started->window().gridTools().LoadLayouts();
        QTRY_COMPARE(layoutEvents(*started).size(), before + 1);
        QVERIFY2(layoutEvents(*started).last().contains(GetMsg(reason)),
                 qPrintable(layoutEvents(*started).last()));
        QCOMPARE(GridLayouts::Capture(grid(*started)), defaultColumns);
    }

    // What the operator arranged comes back at the next start. (Last: its fixtures move the
    // data folder.)
    void roundTrip()
    {
        started.reset(); // one dispatcher at a time holds the database connection
        QList<GridLayoutColumn> arranged;
        QByteArray saved;
        {
            IntakeFixture fixture;
            QVERIFY(fixture.startWindow());
            QTableView* view = grid(fixture);
            QHeaderView* header = view->horizontalHeader();
            // fieldIndex gives the logical section; moveSection needs the visual index, so
            // visualIndex converts it.
            const int town = fixture.dm().AQbeServices->fieldIndex("Obec");
            header->moveSection(header->visualIndex(town), 0);
            header->resizeSection(town, 173);
            view->model()->setHeaderData(town, Qt::Horizontal, "Město");
            header->setSectionHidden(fixture.dm().AQbeServices->fieldIndex("Ulice"), true);
            arranged = GridLayouts::Capture(view);
            QCOMPARE(describe(arranged), describe(changed(defaultColumns)));

            GridTools& tools = fixture.window().gridTools();
            tools.PMnGridsPopup(view);
            tools.MnISaveGridColumns()->trigger();
            // Saving is confirmed by exactly one event with the text of message 1092; the file is
            // read only after that.
            QTRY_COMPARE(fixture.eventLines().filter(GetMsg(1092)).size(), 1);
            QFile file(GridLayouts::layoutPath(Grid));
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved = file.readAll();
        }
        // The next start, here in a data folder of its own that holds the saved file.
        IntakeFixture fixture;
        QFile file(GridLayouts::layoutPath(Grid));
        // The file is written before startWindow so that the start itself loads it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(saved) == saved.size());
        file.close();
        QVERIFY(fixture.startWindow());
        QTRY_COMPARE(GridLayouts::Capture(grid(fixture)), arranged);
        // A valid file produces no layout event at all.
        QVERIFY(layoutEvents(fixture).isEmpty());
    }
};

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
