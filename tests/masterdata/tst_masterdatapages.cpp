// The master-data pages through the real main window on a real database file: clients, lifts
// and inspections created, changed and removed as an operator does it, and what the lists and
// call registration make of it afterwards.
#include "fixture_users.h"

#include "BoardSimulator.h"
#include "ClientsPage.h"
#include "DatabaseConnection.h"
#include "DayNumber.h"
#include "LiftsPage.h"
#include "LookupsPage.h"
#include "MasterDataPages.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmMain.h"
#include "TModemInfo.h"
#include "UserRights.h"
#include "ui_ClientsPage.h"
#include "ui_LiftsPage.h"
#include "ui_LookupsPage.h"
#include "ui_TFrmMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
const QString admin = QStringLiteral("Administrator");
const QString initialPassword = QStringLiteral("movexa1");
const QString Board1 = QStringLiteral("FT000001");

// Every page object is reached through the main window's master-data holder, so one fixture always
// means one set of pages.
MasterDataPages& Pages(UsersFixture& fixture)
{
    return fixture.window().masterData();
}

// Selects a tab of the main page control by its object name; processEvents lets the page-change
// handling run before the caller reads or clicks anything on the new page.
void ShowPage(UsersFixture& fixture, const char* page)
{
    Ui::TFrmMain* ui = fixture.window().ui();
    ui->PgCtrlMain->setCurrentWidget(ui->PgCtrlMain->findChild<QWidget*>(page));
    QCoreApplication::processEvents();
}

// Field names in lower case: PostgreSQL reports them so.
QStringList ShownFields(QTableView* grid, const SqlDataSet& dataSet)
{
    // Collects the visible columns in the order the user sees them. A column moved from logical 3
    // to visual 0 is listed first, and hidden columns are skipped, so the result can be compared
    // with an ordered list of field names.
    QStringList shown;
    for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual) {
        // The header maps visual positions to logical ones, and a logical index is the data set's
        // field index.
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            shown << dataSet.record().fieldName(logical).toLower();
    }
    return shown;
}

// Columns whose title (with its sort button) does not fit their width.
QStringList CutTitles(QTableView* grid)
{
    QStringList cut;
    QHeaderView* header = grid->horizontalHeader();
    // A section narrower than its size hint would clip its title, so such columns are reported by
    // their header text for the failure message.
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column) &&
            header->sectionSize(column) < header->sectionSizeHint(column))
            cut << grid->model()->headerData(column, Qt::Horizontal).toString();
    }
    return cut;
}

// Takes the list by value and lower-cases the copy, so the expected names can be written in their
// mixed-case form and still match ShownFields.
QStringList Lower(QStringList names)
{
    for (QString& name : names)
        name = name.toLower();
    return names;
}

// Adds a client through the client panel and reads its id back by company name, so each call
// within one test needs a different firma.
int AddClient(UsersFixture& fixture, const QString& firma, const QString& obec)
{
    ShowPage(fixture, "TaShtAccount");
    Ui::ClientsPage* ui = Pages(fixture).clients().ui();
    // Add opens the panel for a new row; Post saves it, and the lookup below only finds the row if
    // that save went through.
    ui->BtnKlientAdd->click();
    ui->DBEdtKlientFirma->setText(firma);
    ui->DBEdtKlientObec->setText(obec);
    ui->BtnKlientPost->click();
    return fixture.scalar("SELECT IdKlient FROM Klienti WHERE Firma = ?", {firma}).toInt();
}

// A lift typed into the lift panel, its client chosen in the look-up list.
int AddLift(UsersFixture& fixture, const QString& telefon, const QString& serial,
            const QString& ulice, int idKlient)
{
    // The lift panel lives on its own tab, so it is shown before its widgets are used.
    ShowPage(fixture, "TaShtLifts");
    Ui::LiftsPage* ui = Pages(fixture).lifts().ui();
    ui->BtnMobilAdd->click();
    ui->DBEdtMobilUlice->setText(ulice);
    ui->DBEdtMobilObec->setText("Brno");
    ui->DBEdtMobilTelefonniCislo->setText(telefon);
    ui->DBEdtMobilVyrobniCislo->setText(serial);
    // findData returns -1 when no entry carries idKlient, which leaves the combo with no client
    // chosen.
    ui->DBLkpCmBMobilKlient->setCurrentIndex(ui->DBLkpCmBMobilKlient->findData(idKlient));
    ui->BtnMobilPost->click();
    // The id is found by serial number, so serials must differ between lifts a test adds.
    return fixture.scalar("SELECT IdMobil FROM Mobily WHERE VyrobniCislo = ?", {serial}).toInt();
}

int AddInspection(UsersFixture& fixture, const QString& provedl)
{
    // Works on whichever lift the lifts page currently has selected, so the caller moves to the
    // lift first.
    LiftsPage& lifts = Pages(fixture).lifts();
    lifts.ui()->BtnMobilRevizeAdd->click();
    QAbstractItemModel* model = lifts.ui()->DbGridMobilyRevize->model();
    // The field index of Provedl in the inspection data set is used directly as the grid model's
    // column.
    const int column = fixture.window().dataModule().AQbeMobilRevize->fieldIndex("Provedl");
    // Writes into row 0, where the freshly added inspection row is expected to be; if the model
    // rejects the value, -1 is returned without posting.
    if (!model->setData(model->index(0, column), provedl))
        return -1;
    lifts.ui()->BtnMobilRevizePost->click();
    // The inspection is found by who performed it, so every inspection a test adds needs its own
    // name.
    return fixture.scalar("SELECT IdRevize FROM Revize WHERE Provedl = ?", {provedl}).toInt();
}

bool LoggedInWithBoard(UsersFixture& fixture)
{
    // The board must be known to the simulator and given a line before the window starts, so the
    // window can open that line during startup.
    if (!fixture.boards().addBoard(Board1))
        return false;
    fixture.addBoardLine("Deska1", Board1, 0);
    // Waiting until the board line's queue is idle ensures that the window's setup traffic is done
    // before a test places calls.
    return fixture.startWindow() && fixture.logIn(admin, initialPassword) &&
           fixture.pumpUntil([&] { return fixture.boardLine(Board1).queueIdle(); });
}

// The lift of the last call a board reported.
int CallFrom(UsersFixture& fixture, const QString& clip, const QString& id)
{
    // Counting calls first lets the wait below notice the one new row, whatever was stored
    // earlier.
    const int before = fixture.scalar("SELECT count(*) FROM Volani").toInt();
    if (!fixture.boards().placeCall(Board1, clip, id) || !fixture.pumpUntil([&] {
            return fixture.scalar("SELECT count(*) FROM Volani").toInt() > before;
        }))
        return -2;
    // The newest call has the highest IdVolani, and its IdMobil shows which lift the caller
    // identification matched.
    return fixture.scalar("SELECT IdMobil FROM Volani ORDER BY IdVolani DESC").toInt();
}

QWidget* Named(UsersFixture& fixture, const QString& name)
{
    // Looks widgets up by object name anywhere under the main window, which lets data-driven tests
    // name them as strings.
    return fixture.window().findChild<QWidget*>(name);
}
} // namespace

// Each slot is a separate scenario with its own database, and the _data slots supply the rows for
// the slot of the same name.
class TestMasterDataPages : public QObject
{
    Q_OBJECT

private slots:
    // A client and a lift entered on the pages identify calls until the lift is removed.
    void liftEnteredOnThePagesIsMatchedUntilRemoved()
    {
        UsersFixture fixture;
        QVERIFY(LoggedInWithBoard(fixture));
        // The client has to exist before the lift, because the lift's client is picked from the
        // combo by this id.
        const int idKlient = AddClient(fixture, "Výtahy Morava s.r.o.", "Brno");
        QVERIFY(idKlient > 0);
        const int idMobil = AddLift(fixture, "123456789", "4711", "Kounicova 12", idKlient);
        QVERIFY(idMobil > 0);
        QCOMPARE(fixture.scalar("SELECT IdKlient FROM Mobily WHERE IdMobil = ?", {idMobil}).toInt(),
                 idKlient);
        // A call whose caller number ends in the lift's telephone and whose id equals its serial
        // is matched to the new lift.
        QCOMPARE(CallFrom(fixture, "+420123456789", "4711"), idMobil);

        // The lift shows in its client's list, with its address.
        ShowPage(fixture, "TaShtAccount");
        // Selecting the client refreshes AQbeKlientMobil, the list of that client's lifts, which
        // is read below.
        QVERIFY(Pages(fixture).clients().MoveToClient(idKlient));
        SqlDataSet* clientLifts = fixture.dm().AQbeKlientMobil;
        QCOMPARE(clientLifts->rowCount(), 1);
        // The address column joins the town and the street, here "Brno" and "Kounicova 12".
        QCOMPARE(clientLifts->value(0, "Adresa").toString(), QStringLiteral("Brno, Kounicova 12"));

        ShowPage(fixture, "TaShtLifts");
        LiftsPage& lifts = Pages(fixture).lifts();
        QVERIFY(lifts.MoveToLift(idMobil));
        // The first removal question is answered No, so the lift must still be current afterwards.
        fixture.answers = {QMessageBox::No};
        lifts.ui()->BtnMobilRemove->click();
        // The question names the lift it was asked for.
        QVERIFY2(fixture.lastBoxText().startsWith(QStringLiteral("Vyřadit výtah z evidence?\n\n")),
                 qPrintable(fixture.lastBoxText()));
        QVERIFY(
            fixture.scalar("SELECT Ukonceno FROM Mobily WHERE IdMobil = ?", {idMobil}).isNull());
        // No answer is queued now, and the Ukonceno check below requires that this second click
        // ends the lift.
        lifts.ui()->BtnMobilRemove->click();
        // Ended one second ago, still in the table, gone from every list of current lifts.
        QCOMPARE(DayNumber::formatDateTime(
                     fixture.scalar("SELECT Ukonceno FROM Mobily WHERE IdMobil = ?", {idMobil})
                         .toDouble()),
                 DayNumber::formatDateTime(DayNumber::now() - 1.0 / 86400));
        // locate returns -1 when no row carries the id, so the ended lift has left the
        // current-lift list.
        QCOMPARE(fixture.dm().AQbeMobil->locate("IdMobil", idMobil), -1);
        // QTRY_COMPARE waits for the client's lift list, which refreshes after the removal.
        QTRY_COMPARE(clientLifts->rowCount(), 0);
        // The same call now matches no lift, and the test expects such a call to be stored with
        // IdMobil -1.
        QCOMPARE(CallFrom(fixture, "+420123456789", "4711"), -1);
    }

    // A lift is saved as typed only when calls can find it and it has a client; a serial number
    // of another lift under supervision is refused, whatever its letter case.
    void liftSaveRules_data()
    {
        QTest::addColumn<QString>("telefon");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("withClient");
        // When set, a lift with this serial is seeded through the fixture before the window
        // starts.
        QTest::addColumn<QString>("existingSerial"); // another lift, empty: none
        QTest::addColumn<bool>("existingEnded");
        QTest::addColumn<QString>("box"); // what the box says, empty: none shown
        // The lift counts as saved only if the row count grows by one while every question is
        // answered No.
        QTest::addColumn<bool>("saved");  // the question answered No
        // A serial alone is enough for calls to find the lift, so no question is asked.
        QTest::newRow("serial only") << ""
                                     << "S-1" << true << "" << false << "" << true;
        QTest::newRow("telephone only") << "602111222"
                                        << "" << true << "" << false << "" << true;
        // With neither a serial nor a telephone the save asks, and the No answer leaves the row
        // unsaved.
        QTest::newRow("neither")
            << ""
            << "" << true << "" << false
            << "Volání z tohoto výtahu nemusí být rozpoznáno, chybí: výrobní číslo, telefonní "
               "číslo. Přesto zapsat?"
            << false;
        QTest::newRow("no client")
            << "602111222"
            << "S-1" << false << "" << false
            << "Volání z tohoto výtahu nemusí být rozpoznáno, chybí: klient. Přesto zapsat?"
            << false;
        // "ab-7" clashes with the current lift "AB-7", so the serial comparison ignores letter
        // case.
        QTest::newRow("duplicate serial in other case")
            << "602111222"
            << "ab-7" << true << "AB-7" << false
            << "Výrobní číslo už má jiný výtah v evidenci: Brno, Nádražní 1" << false;
        // The same clash with a lift that has already ended is not refused, so only lifts still
        // under supervision count.
        QTest::newRow("duplicate of an ended lift")
            << "602111222"
            << "ab-7" << true << "AB-7" << true << "" << true;
    }

    void liftSaveRules()
    {
        QFETCH(QString, telefon);
        QFETCH(QString, serial);
        QFETCH(bool, withClient);
        QFETCH(QString, existingSerial);
        QFETCH(bool, existingEnded);
        QFETCH(QString, box);
        QFETCH(bool, saved);
        UsersFixture fixture;
        if (!existingSerial.isEmpty()) {
            const int other = fixture.addLift("777888999", existingSerial);
            // Ending the seeded lift one day before now (1.0 in day units) makes it a lift no
            // longer under supervision.
            if (existingEnded)
                fixture.dm().ExecuteSql("UPDATE Mobily SET Ukonceno = ? WHERE IdMobil = ?",
                                        {DayNumber::now() - 1.0, other});
        }
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        const int idKlient = AddClient(fixture, "Výtahy Morava s.r.o.", "Brno");
        const int before = fixture.scalar("SELECT count(*) FROM Mobily").toInt();
        // Only boxes shown from here on count, so any boxes from login and adding the client are
        // excluded.
        const int boxesBefore = int(fixture.boxes.size());
        // Every question the save asks is answered No, so a row that needs a question is never
        // saved.
        fixture.answers = {QMessageBox::No};

        ShowPage(fixture, "TaShtLifts");
        LiftsPage& lifts = Pages(fixture).lifts();
        Ui::LiftsPage* ui = lifts.ui();
        ui->BtnMobilAdd->click();
        // Add is expected to put the cursor into the street field.
        QCOMPARE(QApplication::focusWidget(), ui->DBEdtMobilUlice);
        ui->DBEdtMobilUlice->setText("Kounicova 12");
        ui->DBEdtMobilTelefonniCislo->setText(telefon);
        ui->DBEdtMobilVyrobniCislo->setText(serial);
        ui->DBLkpCmBMobilKlient->setCurrentIndex(
            withClient ? ui->DBLkpCmBMobilKlient->findData(idKlient) : -1);
        ui->BtnMobilPost->click();

        // Exactly one box is expected when a text is given, and none otherwise.
        QCOMPARE(int(fixture.boxes.size()) - boxesBefore, box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QCOMPARE(fixture.lastBoxText(), box);
        QCOMPARE(fixture.scalar("SELECT count(*) FROM Mobily").toInt(), before + (saved ? 1 : 0));
        // A refused save leaves the panel in editing, while a saved one returns it to browsing.
        QCOMPARE(lifts.liftEditor().editing(), !saved);
        if (!saved) // what was typed stays
            QCOMPARE(ui->DBEdtMobilVyrobniCislo->text(), serial);
    }

    void removedInspectionLeavesTheLiftsList()
    {
        UsersFixture fixture;
        QVERIFY(LoggedInWithBoard(fixture));
        // Client id 0 matches no combo entry, so the lift is saved without a client.
        const int idMobil = AddLift(fixture, "987654321", "R7", "Cejl 3", 0);
        LiftsPage& lifts = Pages(fixture).lifts();
        // The inspection grid belongs to the selected lift, so the lift is selected before
        // inspections are added.
        QVERIFY(lifts.MoveToLift(idMobil));
        const int kept = AddInspection(fixture, "Ing. Dvořák");
        const int removed = AddInspection(fixture, "Ing. Malý");
        QVERIFY(kept > 0 && removed > 0);
        SqlDataSet* inspections = fixture.dm().AQbeMobilRevize;
        QCOMPARE(inspections->rowCount(), 2);
        // Deleted <> TRUE counts only inspections that are not marked deleted, here both.
        QCOMPARE(fixture
                     .scalar("SELECT count(*) FROM Revize WHERE IdMobil = ? AND Deleted <> TRUE",
                             {idMobil})
                     .toInt(),
                 2);
        QTableView* grid = lifts.ui()->DbGridMobilyRevize;
        // The current row of the grid picks which inspection Delete acts on; the row is found by
        // id in the data set and used as the grid row.
        grid->setCurrentIndex(grid->model()->index(inspections->locate("IdRevize", removed), 1));
        lifts.ui()->BtnMobilRevizeDelete->click();
        // The question names the inspection's date; floor of now is today's start, so both
        // inspections are expected to be dated today.
        QCOMPARE(fixture.lastBoxText(), "Smazat revizi ze dne " +
                                            DayNumber::formatDate(std::floor(DayNumber::now())) +
                                            "?");
        QCOMPARE(inspections->rowCount(), 1);
        QCOMPARE(inspections->value(0, "IdRevize").toInt(), kept);
        // The removed inspection stays in Revize with Deleted set to 1, while the list shows only
        // the kept one.
        QCOMPARE(fixture.scalar("SELECT Deleted FROM Revize WHERE IdRevize = ?", {removed}).toInt(),
                 1);
        QCOMPARE(fixture.scalar("SELECT Deleted FROM Revize WHERE IdRevize = ?", {kept}).toInt(),
                 0);
    }

    // While a row is edited its view locks what the description lists; "Storno" answered No
    // keeps the edit and what was typed, Yes ends it and unlocks.
    void editingLocksAndStornoNoKeepsTheEdit_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("panel");
        // Widgets that must be disabled while editing; the enabled column lists widgets that must
        // be enabled then.
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<QStringList>("enabled");
        // Each row names the tab, the button that starts editing, the Storno button, the panel
        // that turns green, and the two widget lists.
        QTest::newRow("client") << "TaShtAccount"
                                << "BtnKlientEdit"
                                << "BtnKlientCancelEdit"
                                << "PnlKlient"
                                << QStringList{"DBGridKlienti", "PnlKlientBtns", "BtnKlientAdd",
                                               "PnlKlientMobil", "DbGridKlientMobily"}
                                << QStringList{"BtnKlientPost"};
        QTest::newRow("lift") << "TaShtLifts"
                              << "BtnMobilEdit"
                              << "BtnMobilCancelEdit"
                              << "PnlMobil"
                              << QStringList{"DbGridMobily", "PnlMobilRevizeBts",
                                             "BtnMobilRevizeAdd", "PnlMobilRevizeEdtBtns"}
                              << QStringList{"BtnMobilAdd", "BtnMobilRemove", "BtnMobilPost"};
        QTest::newRow("inspection")
            << "TaShtLifts"
            << "BtnMobilRevizeAdd"
            << "BtnMobilRevizeCancelEdit"
            << "PnlMobilRevize" << QStringList{"PnlMobilRevizeBts", "BtnMobilRevizeDelete"}
            << QStringList{"PnlMobilRevizeEdtBtns", "BtnMobilRevizePost"};
        QTest::newRow("object type")
            << "TaShtLookups"
            << "BtnTypObjektuAdd"
            << "BtnTypObjektuCancelEdit"
            << "PnlTypObjektu" << QStringList{"PnlTypObjektuBts", "PnlTypSluzby", "DbGridTypSluzby"}
            << QStringList{"BtnTypObjektuPost"};
        QTest::newRow("service type")
            << "TaShtLookups"
            << "BtnTypSluzbyEdit"
            << "BtnTypSluzbyCancelEdit"
            << "PnlTypSluzby" << QStringList{"PnlTypSluzbyBts", "PnlTypObjektu", "BtnTypObjektuAdd"}
            << QStringList{"BtnTypSluzbyPost"};
    }
    void editingLocksAndStornoNoKeepsTheEdit()
    {
        QFETCH(QString, page);
        QFETCH(QString, begin);
        QFETCH(QString, cancel);
        QFETCH(QString, panel);
        QFETCH(QStringList, locked);
        QFETCH(QStringList, enabled);
        UsersFixture fixture;
        // A seeded lift gives the lift and inspection rows a lift to work on.
        fixture.addLift("555666777", "L1");
        QVERIFY(fixture.startWindow());
        // The client and service type are inserted after start but before login, and the Edit
        // buttons for those rows need a row to act on.
        fixture.dm().ExecuteSql("INSERT INTO Klienti (Firma) VALUES ('Klient A')");
        fixture.dm().ExecuteSql("INSERT INTO TypSluzby (Nazev) VALUES ('Nonstop')");
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, qPrintable(page));
        // Editing is checked across all five editors, so the same check serves every row whichever
        // panel it edits.
        const auto editing = [&] {
            MasterDataPages& pages = Pages(fixture);
            return pages.clients().editor().editing() || pages.lifts().liftEditor().editing() ||
                   pages.lifts().inspectionEditor().editing() ||
                   pages.lookups().objectTypeEditor().editing() ||
                   pages.lookups().serviceTypeEditor().editing();
        };
        // The panel's colour before editing is kept so its return after Storno can be checked.
        const QColor face = Named(fixture, panel)->palette().color(QPalette::Window);
        qobject_cast<QAbstractButton*>(Named(fixture, begin))->click();
        QVERIFY(editing());
        QCOMPARE(Named(fixture, panel)->palette().color(QPalette::Window), QColor(Qt::green));
        for (const QString& name : locked)
            QVERIFY2(!Named(fixture, name)->isEnabled(), qPrintable(name));
        for (const QString& name : enabled)
            QVERIFY2(Named(fixture, name)->isEnabled(), qPrintable(name));
        // The data tag, with spaces turned into dashes, names the screenshot.
        fixture.screenshot("edit-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        fixture.answers = {QMessageBox::No};
        // The first Storno is answered No and must keep the edit running; the second, with no
        // answer queued, must end it.
        qobject_cast<QAbstractButton*>(Named(fixture, cancel))->click();
        QCOMPARE(fixture.lastBoxText(), QStringLiteral("Zrušit provedené změny?"));
        QVERIFY(editing());
        qobject_cast<QAbstractButton*>(Named(fixture, cancel))->click();
        QVERIFY(!editing());
        QCOMPARE(Named(fixture, panel)->palette().color(QPalette::Window), face);
        // After the edit ends, Post buttons and EdtBtns panels must be disabled and every other
        // listed widget enabled, unless the widget is hidden. For example, BtnKlientPost passes
        // only when disabled or hidden, and DBGridKlienti only when enabled or hidden.
        for (const QString& name : locked + enabled) {
            const bool editButton = name.endsWith("Post") || name.endsWith("EdtBtns");
            QVERIFY2(Named(fixture, name)->isEnabled() != editButton ||
                         !Named(fixture, name)->isVisibleTo(Named(fixture, panel)->window()),
                     qPrintable(name));
        }
    }

    void stornoNoKeepsWhatWasTyped()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        // The client is seeded with town "Brno" so the edit below has a known old value to fall
        // back to.
        fixture.dm().ExecuteSql("INSERT INTO Klienti (Firma, Obec) VALUES ('Klient A', 'Brno')");
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, "TaShtAccount");
        Ui::ClientsPage* ui = Pages(fixture).clients().ui();
        ui->BtnKlientEdit->click();
        ui->DBEdtKlientObec->setText("Olomouc");
        fixture.answers = {QMessageBox::No};
        // The No answer keeps both the edit and the typed "Olomouc" on the panel.
        ui->BtnKlientCancelEdit->click();
        QCOMPARE(ui->DBEdtKlientObec->text(), QStringLiteral("Olomouc"));
        // The second Storno, with no answer queued, discards the change: the field shows "Brno"
        // again, is read-only, and the database never saw "Olomouc".
        ui->BtnKlientCancelEdit->click();
        QCOMPARE(ui->DBEdtKlientObec->text(), QStringLiteral("Brno"));
        QVERIFY(ui->DBEdtKlientObec->isReadOnly());
        QCOMPARE(fixture.scalar("SELECT Obec FROM Klienti").toString(), QStringLiteral("Brno"));
    }

    // Enter in a row being added is the grid's own post: an object type refuses it, a service
    // type is saved by it (and offered to the lift panel at once).
    void enterInANewLookupRow_data()
    {
        // Prefix builds the object names of the page's buttons, grid and panels; table is where
        // the rows end up.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("savedByEnter");
        QTest::newRow("object type") << "TypObjektu"
                                     << "TypObjektu" << false;
        QTest::newRow("service type") << "TypSluzby"
                                      << "TypSluzby" << true;
    }
    void enterInANewLookupRow()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, table);
        QFETCH(bool, savedByEnter);
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, "TaShtLookups");
        const QString count = "SELECT count(*) FROM " + table;
        // Add puts an editor widget into the grid's current cell, and the test types into that
        // cell directly.
        qobject_cast<QAbstractButton*>(Named(fixture, "Btn" + prefix + "Add"))->click();
        auto* grid = qobject_cast<QTableView*>(Named(fixture, "DbGrid" + prefix));
        auto* cell = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        QVERIFY(cell);
        cell->setText("Bytový dům");
        QTest::keyClick(cell, Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell hands over its text after the key
        QCOMPARE(fixture.scalar(count).toInt(), savedByEnter ? 1 : 0);
        // A visible edit-button panel means the row is still being edited after Enter.
        const bool editing =
            Named(fixture, "Pnl" + prefix + "EdtBtns")->isVisibleTo(grid->window());
        QCOMPARE(editing, !savedByEnter);
        // The object type case shows that Enter leaves the row in editing with its text kept, and
        // that Post then saves it.
        if (!savedByEnter) {
            // The typed name is kept, and "Zapsat" saves it.
            QCOMPARE(grid->model()
                         ->data(grid->model()->index(0, grid->currentIndex().column()))
                         .toString(),
                     QStringLiteral("Bytový dům"));
            qobject_cast<QAbstractButton*>(Named(fixture, "Btn" + prefix + "Post"))->click();
            QCOMPARE(fixture.scalar(count).toInt(), 1);
        }
        QCOMPARE(fixture.scalar("SELECT Nazev FROM " + table).toString(),
                 QStringLiteral("Bytový dům"));
        // A service type saved this way is expected to be listed at once in the lift panel's
        // service-type combo.
        if (table == "TypSluzby") {
            ShowPage(fixture, "TaShtLifts");
            Ui::LiftsPage* lifts = Pages(fixture).lifts().ui();
            lifts->BtnMobilAdd->click();
            QVERIFY(lifts->DBLkpCmBMobilTypSluzby->findText("Bytový dům") >= 0);
        }
    }

    // What the database refuses stays on the panel with the database's own words.
    void refusedPostStaysInEditing()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QSqlQuery trigger(fixture.dm().ADOConnMain());
        // The trigger is written per database: PostgreSQL needs a function and a trigger that
        // calls it, while the other dialect raises the error inside the trigger itself.
        if (DatabaseConnection::dialect(fixture.dm().ADOConnMain()) ==
            DatabaseConnection::Dialect::PostgreSQL) {
            QVERIFY2(trigger.exec("CREATE FUNCTION public.refuse_x() RETURNS trigger AS $$ BEGIN "
                                  "IF NEW.Firma = 'X' THEN RAISE EXCEPTION 'firma X odmítnuta'; "
                                  "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"),
                     qPrintable(trigger.lastError().text()));
            QVERIFY2(trigger.exec("CREATE TRIGGER refuse_x BEFORE INSERT ON Klienti FOR EACH ROW "
                                  "EXECUTE FUNCTION public.refuse_x()"),
                     qPrintable(trigger.lastError().text()));
        } else {
            QVERIFY2(trigger.exec("CREATE TRIGGER refuse_x BEFORE INSERT ON Klienti WHEN NEW.Firma "
                                  "= 'X' BEGIN SELECT RAISE(ABORT, 'firma X odmítnuta'); END"),
                     qPrintable(trigger.lastError().text()));
        }
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, "TaShtAccount");
        ClientsPage& clients = Pages(fixture).clients();
        clients.ui()->BtnKlientAdd->click();
        clients.ui()->DBEdtKlientFirma->setText("X");
        clients.ui()->DBEdtKlientTelefon->setText("+420 541 000 111");
        clients.ui()->BtnKlientPost->click();
        // A refused insert is reported with a critical box that carries the database's error text.
        QCOMPARE(fixture.boxes.last().icon, QMessageBox::Critical);
        QVERIFY2(fixture.lastBoxText().contains("firma X odmítnuta"),
                 qPrintable(fixture.lastBoxText()));
        // The panel stays in insert mode with the telephone still filled in, so only the company
        // name has to be changed before posting again.
        QVERIFY(clients.editor().inserting());
        QCOMPARE(clients.ui()->DBEdtKlientTelefon->text(), QStringLiteral("+420 541 000 111"));
        QVERIFY(clients.ui()->PnlKlientEdtBtns->isVisibleTo(&clients));
        clients.ui()->DBEdtKlientFirma->setText("Y");
        // With the name "Y" the trigger lets the insert pass, and the telephone typed before the
        // refusal is stored with it.
        clients.ui()->BtnKlientPost->click();
        QVERIFY(!clients.editor().editing());
        QCOMPARE(fixture.scalar("SELECT Telefon FROM Klienti WHERE Firma = 'Y'").toString(),
                 QStringLiteral("+420 541 000 111"));
    }

    // Values typed into the panels reach the database as typed, quotes and all.
    void typedTextIsStoredAsTyped()
    {
        UsersFixture fixture;
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        // The name mixes single and double quotes, a semicolon and a comment marker, so it has to
        // be bound as a value to be stored unchanged.
        const QString firma = QStringLiteral("O'Brien \"Lifts\"; DROP TABLE Mobily; --");
        const int idKlient = AddClient(fixture, firma, "Brno");
        QVERIFY(idKlient > 0);
        // The serial and street also carry quotes, through the lift panel.
        QVERIFY(AddLift(fixture, "111", "Q'1", "Ulice \"5\"", idKlient) > 0);
        QCOMPARE(fixture.scalar("SELECT Firma FROM Klienti").toString(), firma);
        // The join through a subquery reads the client name back via Mobily, so it passes only if
        // the Mobily table still exists and the lift row is linked to this client.
        QCOMPARE(fixture
                     .scalar("SELECT KlientFirma FROM (SELECT Klienti.Firma AS KlientFirma "
                             "FROM Mobily JOIN Klienti ON Mobily.IdKlient = Klienti.IdKlient) AS s")
                     .toString(),
                 firma);
    }

    void installationDatePicker()
    {
        UsersFixture fixture;
        const int idMobil = fixture.addLift("222333444", "D1");
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, "TaShtLifts");
        LiftsPage& lifts = Pages(fixture).lifts();
        QVERIFY(lifts.MoveToLift(idMobil));
        // The date picker is a separate widget that the page shows over the installation-date
        // edit.
        QDateEdit* picker = lifts.DtpEdtMobilDatumMontaze();
        // Browsing: the edit does nothing special.
        lifts.DBEdtMobilDatumMontazeEnter();
        QVERIFY(!picker->isVisible());
        lifts.ui()->BtnMobilEdit->click();
        // After Edit, entering the date field shows the picker.
        lifts.DBEdtMobilDatumMontazeEnter();
        QVERIFY(picker->isVisible());
        picker->setDate(QDate(2019, 3, 15));
        // A date picked is written into the edit at once, in dd.MM.yyyy form.
        QCOMPARE(lifts.ui()->DBEdtMobilDatumMontaze->text(), QStringLiteral("15.03.2019"));
        lifts.DtpEdtMobilDatumMontazeExit();
        QVERIFY(!picker->isVisible());
        lifts.ui()->BtnMobilPost->click();
        // The stored value is a day number, and formatting it has to give the same date that was
        // picked.
        QCOMPARE(DayNumber::formatDate(
                     fixture.scalar("SELECT DatumMontaze FROM Mobily WHERE IdMobil = ?", {idMobil})
                         .toDouble()),
                 QStringLiteral("15.03.2019"));
        QCOMPARE(lifts.ui()->DBEdtMobilDatumMontaze->text(), QStringLiteral("15.03.2019"));
    }

    void clientsLiftDoubleClickShowsTheLift()
    {
        UsersFixture fixture;
        fixture.addLift("100", "A");
        const int second = fixture.addLift("200", "B");
        QVERIFY(fixture.startWindow());
        fixture.dm().ExecuteSql("INSERT INTO Klienti (Firma) VALUES ('Klient A')");
        // An UPDATE without a WHERE clause gives both seeded lifts to the one client, so the
        // client's lift grid has two rows.
        fixture.dm().ExecuteSql("UPDATE Mobily SET IdKlient = (SELECT IdKlient FROM Klienti)");
        QVERIFY(fixture.logIn(admin, initialPassword));
        ShowPage(fixture, "TaShtAccount");
        ClientsPage& clients = Pages(fixture).clients();
        QTableView* grid = clients.ui()->DbGridKlientMobily;
        QCOMPARE(grid->model()->rowCount(), 2);
        // The grid row is found by locating the second lift's id in the data set behind the grid.
        const int row = fixture.dm().AQbeKlientMobil->locate("IdMobil", second);
        grid->setCurrentIndex(grid->model()->index(row, 0));
        // The double-click handler is called directly; it must switch to the lifts tab and select
        // the same lift there.
        clients.DbGridKlientMobilyDblClick();
        QCOMPARE(fixture.window().ui()->PgCtrlMain->currentWidget(),
                 fixture.window().ui()->TaShtLifts);
        QCOMPARE(Pages(fixture).lifts().currentId().toInt(), second);
    }

    // The grids show the described columns in the described order; every page in browse
    // state, as administrator and as operator, goes to a screenshot for looking at.
    void pagesShowTheirColumns()
    {
        UsersFixture fixture;
        const int lift = fixture.addLift("123456789", "4711");
        const QString errorText = QStringLiteral("PORUCHA DVERI, PATRO 3, KABINA STOJI");
        // The error row is seeded before the start, so the errors grid is laid out with its text
        // already present.
        fixture.dm().ExecuteSql("INSERT INTO Errors (IdMobil, CasPrijmu, SmsText) VALUES (?, ?, ?)",
                                {lift, DayNumber::now(), errorText});
        QVERIFY(fixture.startWindow());
        fixture.dm().ExecuteSql("INSERT INTO Klienti (Firma, ICO, Obec) VALUES ('Výtahy Morava', "
                                "'12345678', 'Brno')");
        // The lift is tied to client 1, which is the id the first client gets in a new database.
        fixture.dm().ExecuteSql("UPDATE Mobily SET IdKlient = 1");
        QVERIFY(fixture.logIn(admin, initialPassword));
        TDmMain& dm = fixture.dm();
        MasterDataPages& pages = Pages(fixture);
        ShowPage(fixture, "TaShtLifts");
        // The lift grid must show exactly these fields, in this order.
        QCOMPARE(ShownFields(pages.lifts().ui()->DbGridMobily, *dm.AQbeMobil),
                 Lower({"TelefonniCislo", "Ulice", "Obec", "Pobocka", "TypVytahu",
                        "TypKomunikatoru", "VyrobniCislo", "DatumMontaze", "Montoval", "Ukonceno",
                        "Poznamka", "NazevTypSluzby", "KlientFirma"}));
        QCOMPARE(pages.lifts().ui()->DbGridMobily->model()->headerData(
                     dm.AQbeMobil->fieldIndex("TelefonniCislo"), Qt::Horizontal),
                 QVariant("Tel. číslo"));
        QCOMPARE(dm.AQbeMobil->value(0, "KlientFirma").toString(), QStringLiteral("Výtahy Morava"));
        QCOMPARE(ShownFields(pages.lifts().ui()->DbGridMobilyRevize, *dm.AQbeMobilRevize),
                 Lower({"DatumRevize", "Provedl", "Poznamka"}));
        ShowPage(fixture, "TaShtAccount");
        QCOMPARE(ShownFields(pages.clients().ui()->DBGridKlienti, *dm.AQbeKlient),
                 Lower({"Firma", "ICO", "DIC", "Ulice", "Obec", "Psc", "Telefon", "Fax", "Email",
                        "Poznamka", "Ukonceno"}));
        QCOMPARE(ShownFields(pages.clients().ui()->DbGridKlientMobily, *dm.AQbeKlientMobil),
                 Lower({"Adresa", "Poznamka"}));
        // Each page is shown and captured so its browse layout can be looked at.
        for (const char* page :
             {"TaShtServises", "TaShtErrors", "TaShtLifts", "TaShtAccount", "TaShtLookups"}) {
            ShowPage(fixture, page);
            fixture.screenshot(QStringLiteral("admin-%1").arg(page));
        }
        // No column title in these grids may be clipped; a failure lists the clipped titles.
        for (QTableView* grid :
             {fixture.window().ui()->DBGridServices, fixture.window().ui()->DbGridErrors,
              pages.lifts().ui()->DbGridMobily, pages.clients().ui()->DBGridKlienti})
            QVERIFY2(CutTitles(grid).isEmpty(),
                     qPrintable(grid->objectName() + ": " + CutTitles(grid).join(", ")));
        // A text of the rows read is shown whole, also in a grid laid out empty (the client
        // came after the start).
        QTableView* errors = fixture.window().ui()->DbGridErrors;
        // The column must be wider than the error text's advance in the grid's font, so the whole
        // text shows.
        QVERIFY(errors->columnWidth(dm.AQbeErrors->fieldIndex("SmsText")) >
                errors->fontMetrics().horizontalAdvance(errorText));
        QTableView* clients = pages.clients().ui()->DBGridKlienti;
        QVERIFY(clients->columnWidth(dm.AQbeKlient->fieldIndex("Firma")) >
                clients->fontMetrics().horizontalAdvance(QStringLiteral("Výtahy Morava")));
        // The edit panel stands beside both grids: the lift's and the client's sub-grids get
        // a good part of the page's height, not what the panel leaves.
        for (QTableView* grid :
             {pages.lifts().ui()->DbGridMobilyRevize, pages.clients().ui()->DbGridKlientMobily}) {
            ShowPage(fixture, grid == pages.clients().ui()->DbGridKlientMobily ? "TaShtAccount"
                                                                               : "TaShtLifts");
            // Each sub-grid must fit at least six rows of the default row height, for example six
            // rows of 30 pixels need a viewport 180 pixels high.
            QVERIFY2(grid->viewport()->height() >= 6 * grid->verticalHeader()->defaultSectionSize(),
                     qPrintable(grid->objectName()));
        }
    }

    void operatorSeesNoEditButtons()
    {
        UsersFixture fixture;
        fixture.addLift("123456789", "4711");
        QVERIFY(fixture.startWindow());
        QVERIFY(fixture.logIn(admin, initialPassword));
        // The new user has operator rights only, and logging out and back in as that user applies
        // them to the pages.
        QVERIFY(fixture.addUser("novak", "Petr", "Novák", "operator1", UserRights::Operator));
        fixture.logOut();
        QVERIFY(fixture.logIn("novak", "operator1"));
        // isVisibleTo the parent reports whether the panel itself is hidden, so the check holds
        // even for panels on tabs not currently shown.
        for (const char* panel : {"PnlKlientBtns", "PnlMobilBtns", "PnlMobilRevizeBts",
                                  "PnlTypObjektuBts", "PnlTypSluzbyBts"})
            QVERIFY2(!Named(fixture, panel)->isVisibleTo(Named(fixture, panel)->parentWidget()),
                     panel);
        for (const char* page :
             {"TaShtServises", "TaShtErrors", "TaShtLifts", "TaShtAccount", "TaShtLookups"}) {
            ShowPage(fixture, page);
            fixture.screenshot(QStringLiteral("operator-%1").arg(page));
        }
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each slot with its data rows.
QTEST_MAIN(TestMasterDataPages)
#include "tst_masterdatapages.moc"
