/*
 * Drives the language editor window offscreen through its own widgets and checks the stored texts
 * through the fixture's own queries, on a file database and, where server binaries exist, on a
 * PostgreSQL server that stays up across test functions. BoxRecorder swaps in a message-box
 * handler so that each box becomes an "icon:text" string. choose selects a combo item by its
 * language id and emits activated, as a user would. cell and rowOf read the grid model. Each test
 * builds the fixture and adds texts before it creates the recorder and then the window. The
 * recorder therefore outlives the window, and boxes shown while the window is torn down are still
 * recorded.
 */
#include "fixture_language.h"

#include "PostgresServer.h"

#include "DatabaseConnection.h"
#include "LiftGlobal.h"
#include "MessageBoxes.h"
#include "ProgramPaths.h"
#include "SortButtonHeader.h"
#include "SqlDataSet.h"
#include "TDmMain.h"
#include "TFrmLanguage.h"
#include "TFrmMain.h"
#include "ui_TFrmLanguage.h"
#include "ui_TFrmMain.h"

#include <QToolButton>
#include <QtTest>

namespace {
// Records the boxes a window shows instead of showing them.
class BoxRecorder
{
public:
    // SetMessageBoxHandler hands back the handler it replaces, which is kept in previous_. Each
    // box is stored as its icon number, a colon and its text, so a warning reading "X" is stored
    // as "2:X", because QMessageBox::Warning is 2.
    BoxRecorder()
        : previous_(SetMessageBoxHandler([this](QWidget*, QMessageBox::Icon icon,
                                                const QString& text, QMessageBox::StandardButtons) {
              boxes << QStringLiteral("%1:%2").arg(int(icon)).arg(text);
              // Every box is answered with Ok, so code that asks a question goes on as if the user
              // had confirmed.
              return QMessageBox::Ok;
          }))
    {
    }
    // The saved handler is put back, so recorders nest correctly only when they are destroyed in
    // the reverse order of their creation, as scoped locals are.
    ~BoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }
    QStringList boxes;

private:
    MessageBoxHandler previous_;
};

// Finds the item whose data equals the language id. A QVERIFY2 failure inside this void helper
// returns only from the helper, and the calling test goes on with the combo unchanged.
void choose(QComboBox* box, int language)
{
    const int index = box->findData(language);
    QVERIFY2(index >= 0, qPrintable(QString::number(language)));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user interaction. The
    // signal is emitted by hand so that the window's handlers for a user's choice run.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Reads the display text through the model, not the view, so hidden columns can be read too.
// Column 1 holds the control name and column 2 the display name.
QString cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Linear scan over the model's rows. It returns -1 when no row carries the name, and the callers
// pass that straight to model()->index.
int rowOf(QTableView* grid, const QString& controlName)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (cell(grid, row, 1) == controlName)
            return row;
    }
    return -1;
}
} // namespace

// The editor's window offscreen on real database files.
class TestLanguageWindow : public QObject
{
    Q_OBJECT

    // Base texts and a German row, as a dispatcher and a translator would have left them.
    static void addTexts(LanguageDatabase& fixture)
    {
        // Three base-language rows (id 0) and one German row for "1001". A target of 1031
        // therefore starts with 1 row, and copying adds the 2 rows it lacks, giving 3.
        fixture.addText(0, "1001", "Opravdu vymazat modem:", "");
        fixture.addText(0, "BtnCopyLng", "Kopírovat >>", "");
        fixture.addText(0, "LblHint", "Nápověda", "tip");
        fixture.addText(1031, "1001", "Modem wirklich löschen:", "");
    }

    // One server for the whole test object, started lazily by serverStarted on the first test that
    // needs it and reused after that.
    PostgresServer server;

    // Because of the short-circuit, init runs only when the server is not already running, so
    // later tests do not start it again.
    bool serverStarted() { return server.isRunning() || server.init(); }

private slots:
    // The same window on a PostgreSQL URL: languages, copying, editing and an import of a file.
    void workOnPostgres()
    {
        // Without server binaries each PostgreSQL test is skipped rather than failed.
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY2(serverStarted(), qPrintable(server.error()));
        LanguageDatabase fixture(&server);
        addTexts(fixture);
        // The other file holds only a German LblHint, which the import at the end of this test
        // offers.
        const QString other =
            fixture.otherDatabase("other.db", {{1031, "LblHint", "Hinweis", "Tipp"}});
        BoxRecorder recorder;
        TFrmLanguage window;
        QVERIFY(window.databaseOpen());
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        // Copying fills German with the base rows it lacks, so BtnCopyLng exists as a target row
        // afterwards.
        ui.BtnCopyLng->click();
        QTableView* grid = ui.DbGridDstLng;
        // Selecting the display-name cell of the copied row loads that row into the detail edits
        // below the grid.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "BtnCopyLng"), 2));
        // selectAll followed by typing replaces the copied base text instead of appending to it.
        ui.DBEdtDstDisplayName->selectAll();
        QTest::keyClicks(ui.DBEdtDstDisplayName, "Kopieren >>");
        // The navigator's buttons are found by object name, as the window creates them.
        ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngPost")->click();
        // The chooser returns the other file for any dialog, so no real file dialog opens.
        window.setFileChooser([&](QWidget*, bool, const QString&) { return other; });
        ui.BtnDstImport->click();
        // Exactly one box appears, the import's completion message.
        QCOMPARE(recorder.boxes.size(), 1);
        // Rows read as "ControlName|DisplayName|Hint". LblHint keeps the copied base text because
        // that row already had text. importThroughTheButton shows that only a blank row is filled
        // from the file.
        QCOMPARE(fixture.texts(1031),
                 QStringList({"1001|Modem wirklich löschen:|", "BtnCopyLng|Kopieren >>|",
                              "LblHint|Nápověda|tip"}));
    }

    // The server restarted between two actions: the action that meets the lost connection says
    // so and changes nothing (an edit stays in editing with its texts), and then works.
    void actionAfterARestart_data()
    {
        // One run posts an edit typed before the restart, and the other copies the missing rows
        // after it.
        QTest::addColumn<bool>("copying");
        QTest::newRow("posting an edit") << false;
        QTest::newRow("copying the missing rows") << true;
    }

    void actionAfterARestart()
    {
        QFETCH(bool, copying);
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY2(serverStarted(), qPrintable(server.error()));
        LanguageDatabase fixture(&server);
        addTexts(fixture);
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        // This guards the precondition: the target dataset must read through a server cursor,
        // which the restart breaks.
        QVERIFY(window.AQbeDstLanguage->readsServerCursor());
        QTableView* grid = ui.DbGridDstLng;
        QToolButton* post = ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngPost");
        const QString edited = QStringLiteral("Modem wirklich entfernen:");
        // In the posting run the edit is typed before the restart, so the row is in editing when
        // the connection is lost.
        if (!copying) {
            grid->setCurrentIndex(grid->model()->index(rowOf(grid, "1001"), 2));
            ui.DBEdtDstDisplayName->clear();
            QTest::keyClicks(ui.DBEdtDstDisplayName, edited);
        }
        // The same action runs twice, first against the broken connection and then after the
        // window has reconnected.
        const auto act = [&] {
            if (copying)
                ui.BtnCopyLng->click();
            else
                post->click();
        };

        // Stopping and starting the server drops every connection, the window's included.
        QVERIFY2(server.stop() && server.start(), qPrintable(server.error()));
        // Only the fixture's own connection is reopened, so fixture.texts can query while the
        // window still holds the broken one.
        QSqlDatabase own = fixture.db();
        QVERIFY(DatabaseConnection::reopen(own));
        act();
        // A single box must carry both statements: that the action failed on the lost connection
        // and that the connection is back.
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.boxes.first().contains(
                     QStringLiteral("Spojení s databází se přerušilo, akce nebyla provedena")) &&
                     recorder.boxes.first().contains(QStringLiteral("Spojení je opět navázáno")),
                 qPrintable(recorder.boxes.first()));
        const QStringList before = {"1001|Modem wirklich löschen:|"};
        // German still holds only its original row, so neither the post nor the copy reached the
        // database.
        QCOMPARE(fixture.texts(1031), before);
        // Only the posting run stays in editing. Copying has no edit to keep.
        QCOMPARE(window.dstEditing(), !copying);
        if (!copying)
            QCOMPARE(ui.DBEdtDstDisplayName->text(), edited);
        // One row means the failed copy added nothing to the dataset either.
        QCOMPARE(window.AQbeDstLanguage->rowCount(), 1);

        recorder.boxes.clear();
        act();
        // After the reconnect the same action succeeds without any box.
        QVERIFY2(recorder.boxes.isEmpty(), qPrintable(recorder.boxes.join('\n')));
        QVERIFY(!window.dstEditing());
        if (copying) {
            // 1 original row plus 2 copied rows gives 3.
            QCOMPARE(window.AQbeDstLanguage->rowCount(), 3);
        } else {
            QCOMPARE(fixture.texts(1031), QStringList{"1001|" + edited + "|"});
            // The grid's current row shows the stored text, so the re-read kept the cursor on the
            // edited row.
            QCOMPARE(cell(grid, grid->currentIndex().row(), 2), edited);
        }
    }

    // The row in editing is known by its control name. When the grid is read anew under the
    // translator (the server came back while another translator added rows before it), the row
    // is neither stored unasked nor taken for another: after another source language is chosen,
    // and after a file dialog whose action then meets the lost connection.
    void editedRowKeepsItsNameWhenTheGridIsReadAnew()
    {
        if (PostgresServer::binaries().isEmpty())
            QSKIP("no PostgreSQL server binaries");
        QVERIFY2(serverStarted(), qPrintable(server.error()));
        LanguageDatabase fixture(&server);
        addTexts(fixture);
        // German now has LblHint, the row that will be edited, next to "1001".
        fixture.addText(1031, "LblHint", "Hinweis", "");
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        QTableView* grid = ui.DbGridDstLng;
        auto* header = qobject_cast<SortButtonHeader*>(grid->horizontalHeader());
        // With the encoding used here, column times 2 plus 1 selects a descending sort, so 1 * 2 +
        // 1 = 3 sorts ControlName descending.
        header->setSortState(1 * 2 + 1); // ControlName, descending: rows "Z…" come first
        // Emitting OnSortCol applies the new state as a header click would.
        emit header->OnSortCol(grid, header->SortState());
        // Reads the stored value straight from the database, bypassing the window's dataset.
        const auto stored = [&] {
            return fixture
                .scalar("SELECT DisplayName FROM InterTexts WHERE IdLanguage = 1031 AND "
                        "ControlName = 'LblHint'")
                .toString();
        };
        // Checks the detail box and the grid's current row together. A row shift caused by a
        // re-read would show up in the grid even when the box text is unchanged.
        const auto onEditedRow = [&] {
            return ui.DBEdtDstControlName->text() == QLatin1String("LblHint") &&
                   cell(grid, grid->currentIndex().row(), 1) == QLatin1String("LblHint");
        };
        // In descending order a name starting "ZZ" sorts above LblHint, so after the restart the
        // re-read grid has one more row before the edited one.
        const auto restartWithRowAbove = [&](const char* controlName) {
            fixture.addText(1031, controlName, "Neu", "");
            QVERIFY2(server.stop() && server.start(), qPrintable(server.error()));
            QSqlDatabase own = fixture.db();
            QVERIFY(DatabaseConnection::reopen(own));
        };
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "LblHint"), 2));
        // Typing into the display name puts the row into editing.
        QTest::keyClicks(ui.DBEdtDstDisplayName, " (offen)");
        QVERIFY(window.dstEditing());

        restartWithRowAbove("ZZ1");
        // Choosing another source language makes the window read its grids again over the lost
        // connection.
        choose(ui.CmBSrcLanguages, 1031);
        // Lets queued work from the language change run before the checks.
        QCoreApplication::processEvents();
        QVERIFY(window.dstEditing());
        // The edit was neither stored nor lost: the database still has the old text.
        QCOMPARE(stored(), QStringLiteral("Hinweis"));
        QVERIFY(onEditedRow());
        // Cancel brings back the stored text while the cursor stays on LblHint and does not move
        // to the row that moved into its old place.
        ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngCancel")->click();
        QCOMPARE(ui.DBEdtDstDisplayName->text(), QStringLiteral("Hinweis"));
        QVERIFY(onEditedRow());

        // A new edit appends to the restored text, giving "Hinweis, kurz".
        QTest::keyClicks(ui.DBEdtDstDisplayName, ", kurz");
        const QString path = fixture.folder() + "/de.csv";
        // The restart happens while the file dialog would be open, so the export that follows
        // meets the lost connection.
        window.setFileChooser([&](QWidget*, bool, const QString&) {
            restartWithRowAbove("ZZ2");
            return path;
        });
        ui.BtnDstExportCsv->click();
        QCoreApplication::processEvents();
        QVERIFY(window.dstEditing());
        QCOMPARE(stored(), QStringLiteral("Hinweis"));
        QVERIFY(onEditedRow());
        // The failed export wrote no file.
        QVERIFY(!QFile::exists(path));

        window.setFileChooser([&](QWidget*, bool, const QString&) { return path; });
        recorder.boxes.clear();
        // This time the chooser does not restart the server. The export first posts the pending
        // edit and then writes the file.
        ui.BtnDstExportCsv->click();
        QCoreApplication::processEvents();
        QVERIFY(!window.dstEditing());
        QCOMPARE(stored(), QStringLiteral("Hinweis, kurz"));
        QVERIFY(onEditedRow());
        // The only box is the export's message. The reconnect needed no box here.
        QCOMPARE(recorder.boxes.size(), 1); // the export's own message
        QVERIFY(QFile::exists(path));
    }

    void startUpShowsTheBaseLanguageInEnglish()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        // A 1033 text for the window's name becomes its title, which the window picks up on start.
        fixture.addText(1033, "TFrmLanguage", "Language support for Movexa", "");
        TFrmLanguage window;
        QVERIFY(window.databaseOpen());
        Ui::TFrmLanguage& ui = *window.ui();
        QCOMPARE(window.windowTitle(), QStringLiteral("Language support for Movexa"));
        // The source side starts on the base language, id 0.
        QCOMPARE(ui.CmBSrcLanguages->currentData().toInt(), 0);
        // All three base rows are read.
        QCOMPARE(window.AQbeSrcLanguage->rowCount(), 3);
        QVERIFY(ui.DbGridSrcLng->isColumnHidden(0));
        QCOMPARE(ui.CmBDstLanguages->currentIndex(), -1);
        // findData returning -1 shows that the base language is not offered as a target at all.
        QCOMPARE(ui.CmBDstLanguages->findData(0), -1); // the base is no target
        // Copying needs a target, and none is chosen yet.
        QVERIFY(!ui.BtnCopyLng->isEnabled());
        // Source boxes show the current row.
        QCOMPARE(ui.DBEdtSrcControlName->text(), cell(ui.DbGridSrcLng, 0, 1));
        QVERIFY(ui.DBEdtSrcDisplayName->isReadOnly());
        QVERIFY(!ui.DBEdtDstDisplayName->isReadOnly());
    }

    void copyButtonFollowsTheLanguages()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        // A target different from the source enables copying.
        QVERIFY(ui.BtnCopyLng->isEnabled());
        choose(ui.CmBSrcLanguages, 1031);
        // Source and target both 1031: the button is disabled.
        QVERIFY(!ui.BtnCopyLng->isEnabled());
        choose(ui.CmBSrcLanguages, 0);
        QVERIFY(ui.BtnCopyLng->isEnabled());
    }

    // A second copy must not duplicate rows: the texts equal what the first copy left.
    void copyingTwiceAddsNothing()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        // Before copying, German has its one row.
        QCOMPARE(window.AQbeDstLanguage->rowCount(), 1);
        ui.BtnCopyLng->click();
        QCOMPARE(window.AQbeDstLanguage->rowCount(), 3);
        ui.BtnCopyLng->click();
        QCOMPARE(fixture.texts(1031),
                 QStringList({"1001|Modem wirklich löschen:|", "BtnCopyLng|Kopírovat >>|",
                              "LblHint|Nápověda|tip"}));
    }

    void editingPostsCancelsAndRefusesLongTexts()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        fixture.addText(1031, "LblHint", "Hinweis", "");
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        QTableView* grid = ui.DbGridDstLng;
        // Selecting the row loads it into the detail edits, which the next line checks.
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "1001"), 2));
        QCOMPARE(ui.DBEdtDstControlName->text(), QStringLiteral("1001"));
        QToolButton* post = ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngPost");
        QToolButton* cancel = ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngCancel");
        // Post stays disabled until something is edited.
        QVERIFY(post && cancel && !post->isEnabled());

        // Cancel drops the change.
        QTest::keyClicks(ui.DBEdtDstDisplayName, " (falsch)");
        // The first keystroke starts editing and enables Post.
        QVERIFY(window.dstEditing() && post->isEnabled());
        cancel->click();
        // Cancel restores the stored text in the edit.
        QCOMPARE(ui.DBEdtDstDisplayName->text(), QStringLiteral("Modem wirklich löschen:"));
        QVERIFY(!window.dstEditing());

        // Post stores it.
        ui.DBEdtDstDisplayName->clear();
        QTest::keyClicks(ui.DBEdtDstDisplayName, "Modem entfernen?");
        QTest::keyClicks(ui.DBEdtDstHint, "Achtung");
        post->click();
        // Post stores the display name and the hint together, checked here as one joined string.
        QCOMPARE(fixture
                     .scalar("SELECT DisplayName || '/' || Hint FROM InterTexts WHERE "
                             "IdLanguage = 1031 AND ControlName = '1001'")
                     .toString(),
                 QStringLiteral("Modem entfernen?/Achtung"));
        // The grid row is refreshed with the posted text.
        QCOMPARE(cell(grid, grid->currentIndex().row(), 2), QStringLiteral("Modem entfernen?"));

        // Moving to another row stores the edited one.
        QTest::keyClicks(ui.DBEdtDstHint, "!");
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "LblHint"), 2));
        // QTRY_VERIFY polls, because the post triggered by the row change may complete only after
        // queued events run.
        QTRY_VERIFY(!window.dstEditing());
        QCOMPARE(fixture
                     .scalar("SELECT Hint FROM InterTexts WHERE IdLanguage = 1031 AND "
                             "ControlName = '1001'")
                     .toString(),
                 QStringLiteral("Achtung!"));
        // The detail edits now show the newly selected row.
        QCOMPARE(ui.DBEdtDstControlName->text(), QStringLiteral("LblHint"));

        // A text longer than its column is refused with a message; the row stays in editing.
        QTest::keyClicks(ui.DBEdtDstDisplayName, QString(150, 'x'));
        post->click();
        // The refused row stays in editing, so the typed text is not lost.
        QVERIFY(window.dstEditing());
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.boxes.first().contains("Text je delší"),
                 qPrintable(recorder.boxes.first()));
        // The database keeps its old text.
        QCOMPARE(fixture
                     .scalar("SELECT DisplayName FROM InterTexts WHERE IdLanguage = 1031 AND "
                             "ControlName = 'LblHint'")
                     .toString(),
                 QStringLiteral("Hinweis"));
    }

    // Grids read only in part (more rows than one read) keep no read transaction on the file: a
    // dispatcher writing meanwhile and then the editor storing a row both succeed, with either
    // journal.
    void storingWhileAnotherProgramWrites_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("write-ahead log") << "wal";
        QTest::newRow("rollback journal") << "delete";
    }

    void storingWhileAnotherProgramWrites()
    {
        QFETCH(QString, journal);
        // The scope guard removes the variable when the test leaves, including on a failed
        // QVERIFY, so later tests keep the normal timeout.
        qputenv("MOVEXA_BUSY_TIMEOUT_MS", "300"); // a lock then fails fast
        const auto unset = qScopeGuard([] { qunsetenv("MOVEXA_BUSY_TIMEOUT_MS"); });
        LanguageDatabase fixture;
        addTexts(fixture);
        // journal_mode answers with the mode actually in force, compared in lower case to the
        // requested one.
        QCOMPARE(fixture.scalar("PRAGMA journal_mode = " + journal).toString().toLower(), journal);
        // The recursive CTE inserts Text1 to Text3000 for each language, so German has 3001 rows,
        // more than the grid reads in one go.
        for (int language : {0, 1031})
            fixture.exec(QStringLiteral(
                             "INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, Hint) "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 3000) SELECT %1, 'Text' || i, 'Text ' || i, '' FROM n")
                             .arg(language));
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        QTableView* grid = ui.DbGridDstLng;
        grid->setCurrentIndex(grid->model()->index(rowOf(grid, "1001"), 2));
        QCOMPARE(ui.DBEdtDstControlName->text(), QStringLiteral("1001"));
        // Lets the grid finish its partial read before another writer touches the file.
        QCoreApplication::processEvents();

        // A write from another connection while the window's grid holds a partial read. With a
        // read transaction left open this would wait and then fail after 300 ms.
        fixture.addText(0, "WrittenMeanwhile", "Zapsáno mezitím");
        ui.DBEdtDstDisplayName->clear();
        QTest::keyClicks(ui.DBEdtDstDisplayName, "Modem entfernen?");
        ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngPost")->click();
        // No box means neither write ran into a lock.
        QVERIFY2(recorder.boxes.isEmpty(), qPrintable(recorder.boxes.join('\n')));
        QVERIFY(!window.dstEditing());
        QCOMPARE(fixture
                     .scalar("SELECT DisplayName FROM InterTexts WHERE IdLanguage = 1031 AND "
                             "ControlName = '1001'")
                     .toString(),
                 QStringLiteral("Modem entfernen?"));
        // The row written meanwhile is there exactly once.
        QCOMPARE(fixture
                     .scalar("SELECT count(*) FROM InterTexts WHERE ControlName = "
                             "'WrittenMeanwhile'")
                     .toInt(),
                 1);
    }

    void doubleClickFindsTheSameControl()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        QTableView* source = ui.DbGridSrcLng;
        QTableView* target = ui.DbGridDstLng;
        // The German LblHint is added after the window has read its rows, so it appears only after
        // the re-read below.
        fixture.addText(1031, "LblHint", "Hinweis", "");
        ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngFirst")->click();
        // Choosing the same language again makes the grid read anew and pick up the new row.
        choose(ui.CmBDstLanguages, 1031); // re-read with the new row
        const int german = rowOf(target, "LblHint");
        target->setCurrentIndex(target->model()->index(rowOf(target, "1001"), 1));

        source->setCurrentIndex(source->model()->index(rowOf(source, "LblHint"), 1));
        // A double-click on a source row moves the target to the row with the same control name.
        window.DbGridSrcLngDblClick();
        QCOMPARE(target->currentIndex().row(), german);

        // No counterpart: the target stays where it was.
        source->setCurrentIndex(source->model()->index(rowOf(source, "BtnCopyLng"), 1));
        window.DbGridSrcLngDblClick();
        QCOMPARE(target->currentIndex().row(), german);

        // And back from the target to the source.
        target->setCurrentIndex(target->model()->index(rowOf(target, "1001"), 1));
        // The same lookup works from the target back to the source.
        window.DbGridDstLngDblClick();
        QCOMPARE(source->currentIndex().row(), rowOf(source, "1001"));
    }

    void sortingKeepsTheLanguage()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        QTableView* grid = ui.DbGridSrcLng;
        // The current column is set so the test can check that sorting keeps it.
        grid->setCurrentIndex(grid->model()->index(0, 2));
        auto* header = qobject_cast<SortButtonHeader*>(grid->horizontalHeader());
        QVERIFY(header);
        header->setSortState(1 * 2 + 1); // ControlName, descending
        emit header->OnSortCol(grid, header->SortState());
        QCOMPARE(window.AQbeSrcLanguage->rowCount(), 3);
        QStringList names;
        for (int row = 0; row < 3; ++row)
            names << cell(grid, row, 1);
        // Descending string order, with 'L' above 'B' above '1'.
        QCOMPARE(names, QStringList({"LblHint", "BtnCopyLng", "1001"}));
        // After the re-query the cursor stays in the column it was in.
        QCOMPARE(grid->currentIndex().column(), 2);
        // The re-query keeps the language it is bound to (0) and does not fall back to a different
        // parameter.
        QCOMPARE(window.AQbeSrcLanguage->parameterValues(), QVariantList{0});
    }

    void importThroughTheButton()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        // A German LblHint that holds only a blank, so the import may fill it.
        fixture.addText(1031, "LblHint", " ", "");
        const QString other = fixture.otherDatabase(
            "other.db", {{1031, "LblHint", "Hinweis", "Tipp"}, {1031, "1001", "Anders", ""}});
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        choose(ui.CmBDstLanguages, 1031);
        window.setFileChooser(
            [&](QWidget*, bool save, const QString&) { return save ? QString() : other; });
        ui.BtnDstImport->click();
        // Exactly one box, a warning with the completion text.
        QCOMPARE(recorder.boxes,
                 QStringList{
                     QStringLiteral("%1:Import databáze dokončen").arg(int(QMessageBox::Warning))});
        // The blank LblHint took the file's text and hint, while "1001" kept its own text.
        QCOMPARE(fixture.texts(1031),
                 QStringList({"1001|Modem wirklich löschen:|", "LblHint|Hinweis|Tipp"}));
        QCOMPARE(cell(ui.DbGridDstLng, rowOf(ui.DbGridDstLng, "LblHint"), 2),
                 QStringLiteral("Hinweis"));

        // Everything exists now: nothing changes, the message still comes.
        ui.BtnDstImport->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(fixture.texts(1031).size(), 2);

        // A file that is no database: its message, nothing changed, the normal cursor.
        const QString notDatabase = fixture.folder() + "/notes.db";
        QFile file(notDatabase);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just some notes\n");
        file.close();
        window.setFileChooser([&](QWidget*, bool, const QString&) { return notDatabase; });
        ui.BtnDstImport->click();
        QCOMPARE(recorder.boxes.size(), 3);
        // The failure is reported with a critical icon.
        QVERIFY(recorder.boxes.last().startsWith(QString::number(int(QMessageBox::Critical))));
        QCOMPARE(fixture.texts(1031).size(), 2);
        // No override cursor is left set after the failed import.
        QVERIFY(!QApplication::overrideCursor());
    }

    void csvExportAndImportThroughTheButtons()
    {
        LanguageDatabase fixture;
        addTexts(fixture);
        BoxRecorder recorder;
        TFrmLanguage window;
        Ui::TFrmLanguage& ui = *window.ui();
        // Export needs a chosen target.
        QVERIFY(!ui.BtnDstExportCsv->isEnabled());
        choose(ui.CmBDstLanguages, 1031);
        const QString path = fixture.folder() + "/de.csv";
        window.setFileChooser([&](QWidget*, bool, const QString&) { return path; });
        ui.BtnDstExportCsv->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray csv = file.readAll();
        file.close();
        // Fields are the control name, source text, source hint, target text and target hint, the
        // order named in the header written below. LblHint has no German row, so the target fields
        // are empty. Lines end in CRLF.
        QVERIFY(csv.contains("LblHint,Nápověda,tip,,\r\n"));
        // A quoted field with a comma inside tests the CSV quoting on import.
        csv.replace("LblHint,Nápověda,tip,,", "LblHint,Nápověda,tip,\"Hinweis, kurz\",Tipp");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        ui.BtnDstImportCsv->click();
        // The quoted text arrives whole, comma included.
        QCOMPARE(fixture
                     .scalar("SELECT DisplayName FROM InterTexts WHERE IdLanguage = 1031 AND "
                             "ControlName = 'LblHint'")
                     .toString(),
                 QStringLiteral("Hinweis, kurz"));
        // German now has "1001" and LblHint.
        QCOMPARE(window.AQbeDstLanguage->rowCount(), 2);

        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ControlName,SourceDisplayName,SourceHint,TargetDisplayName,TargetHint\r\n"
                   "1001,a,b\r\n");
        file.close();
        ui.BtnDstImportCsv->click();
        QVERIFY2(recorder.boxes.last().contains("Chybný soubor CSV, řádek 2"),
                 qPrintable(recorder.boxes.last()));
    }

    // A language filled in the editor is what the dispatcher's window shows.
    void dispatcherShowsTheEditedLanguage()
    {
        LanguageDatabase fixture;
        {
            // The dispatcher's first start stores its base texts.
            TDmMain dm;
            TFrmMain dispatcher(dm, TFrmMain::Options{});
        }
        // The base text the dispatcher stored is there for the editor to copy.
        QVERIFY(fixture
                    .scalar("SELECT count(*) FROM InterTexts WHERE IdLanguage = 0 AND "
                            "ControlName = 'BtnConnectModem'")
                    .toInt() == 1);
        {
            // The editor works in its own scope, so its window is gone before the dispatcher reads
            // the texts.
            TFrmLanguage window;
            Ui::TFrmLanguage& ui = *window.ui();
            choose(ui.CmBDstLanguages, 1031);
            ui.BtnCopyLng->click();
            QTableView* grid = ui.DbGridDstLng;
            grid->setCurrentIndex(grid->model()->index(rowOf(grid, "BtnConnectModem"), 2));
            ui.DBEdtDstDisplayName->selectAll();
            QTest::keyClicks(ui.DBEdtDstDisplayName, "Modem verbinden");
            ui.DbNavDstLng->findChild<QToolButton*>("DbNavDstLngPost")->click();
        }
        TDmMain dm;
        TFrmMain dispatcher(dm, TFrmMain::Options{});
        QComboBox* languages = dispatcher.ui()->CmBLanguages;
        // On start the dispatcher shows the base-language text.
        QCOMPARE(dispatcher.ui()->BtnConnectModem->text(), QStringLiteral("Připojit modem"));
        // Choosing German in the dispatcher's own combo switches its texts to the edited language.
        choose(languages, 1031);
        QCOMPARE(dispatcher.ui()->BtnConnectModem->text(), QStringLiteral("Modem verbinden"));
        // The screenshot is taken only when the variable names a folder.
        if (const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR"); !folder.isEmpty())
            dispatcher.grab().save(folder + "/dispatcher-german.png");
    }

    // Opt-in (MOVEXA_SCREENSHOT_DIR): the window with two languages side by side.
    void screenshot()
    {
        // With no folder set, the test is skipped.
        const QString folder = qEnvironmentVariable("MOVEXA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("MOVEXA_SCREENSHOT_DIR not set");
        LanguageDatabase fixture;
        {
            TDmMain dm;
            TFrmMain dispatcher(dm, TFrmMain::Options{});
        }
        TFrmLanguage window;
        choose(window.ui()->CmBDstLanguages, 1045);
        window.ui()->BtnCopyLng->click();
        window.show();
        // The window must be exposed before grab, or the image may come out blank.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(folder + "/language.png"));
    }
};

// QTEST_MAIN creates the application the widgets need and runs the private slots in order.
QTEST_MAIN(TestLanguageWindow)
#include "tst_languagewindow.moc"
