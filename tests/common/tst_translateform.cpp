/*
 * Tests TranslateForm against a fresh temporary database. init builds the database with a one-row
 * Users table and empties LiftGlobal::MsgList before each test. Each test builds a window, calls
 * TranslateForm with a language id, an optional single component, a clear flag and a message
 * table, then checks component texts and the InterTexts rows. rowsOf reads those rows back as
 * sorted TextLine strings, so a failure names the row. Language 0 is the base: a first pass only
 * stores design texts, and later passes apply the stored ones.
 */
#include "LiftGlobal.h"
#include "SqlDataSet.h"
#include "TranslateForm.h"
#include "fixture_database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// Message table handed to TranslateForm; BaseTexts shows each id stored as the ControlName key
// "1001", "1007" or "1024".
const TMsgInfo testMessages[] = {
    {1001, "Opravdu vymazat modem:"},
    {1007, "Opravdu je volání vyřízeno?"},
    {1024, "Program uzavřen"},
};
// Must match the entries of testMessages; messageRepair passes 1 instead so only the 1001 entry is
// handed over.
constexpr int testMessageCount = 3;

// Rows of one language as sorted "ControlName=DisplayName|Hint" lines, so that a failing
// comparison names the row.
using Texts = QStringList;

// TextLine("BtnOk", "Uložit") gives "BtnOk=Uložit|"; the bar stays even with no hint, so a row
// read back with an empty Hint compares equal.
QString TextLine(const QString& key, const QString& displayName, const QString& hint = {})
{
    return key + QLatin1Char('=') + displayName + QLatin1Char('|') + hint;
}

// Only components carrying this property are expected to be translated; lblUntagged and
// btnUntagged never change.
template <typename T> T* Tagged(T* component, int tag = 1)
{
    component->setProperty("tag", tag);
    return component;
}

// The object name is the row key for most components, but a label with a buddy is keyed by the
// buddy instead.
template <typename T> T* Named(T* component, const char* name)
{
    component->setObjectName(QLatin1String(name));
    return component;
}

// A small window with one of each kind of translated component, some untagged ones, and a
// dialog of its own that must be left to translate itself.
struct TestWindow
{
    QWidget window;
    QLabel* lblLogin;
    QLineEdit* edtLogin;
    QLabel* lblKind;
    QComboBox* cmbKind;
    QGroupBox* gbxPanel;
    QLabel* lblAlone;
    QLabel* lblUntagged;
    QPushButton* btnOk;
    QPushButton* btnUntagged;
    QCheckBox* chbFlag;
    QRadioButton* rbA;
    QFrame* pnlPlain;
    QTableView* dbGridUsers;
    SqlDataSet* dataSet;
    QTabWidget* pgCtrl;
    QWidget* tabSystem;
    QWidget* tabOther;
    QAction* actSave;
    QMenu* mnGrid;
    QDialog* dialog;
    QPushButton* dialogButton;

    explicit TestWindow(const QSqlDatabase& db)
    {
        window.setObjectName(QStringLiteral("FrmTest"));
        window.setWindowTitle(QStringLiteral("Zkušební okno"));
        auto* layout = new QVBoxLayout(&window);
        // Bound to edtLogin, whose dataField is UserLogin, so BaseTexts stores this label under
        // UserLogin with its trailing colon dropped.
        lblLogin = Tagged(Named(new QLabel(QStringLiteral("Přihlašovací jméno:")), "LblLogin"));
        edtLogin = Tagged(Named(new QLineEdit, "EdtLogin"));
        edtLogin->setProperty("dataField", QStringLiteral("UserLogin"));
        lblLogin->setBuddy(edtLogin);
        // Stored under its untagged buddy's name CmBKind; although designed without a colon, the
        // test expects "Druh:" after the second pass.
        lblKind = Tagged(Named(new QLabel(QStringLiteral("Druh")), "LblKind"));
        cmbKind = Named(new QComboBox, "CmBKind");
        lblKind->setBuddy(cmbKind);
        // Stored as "Skupina", and unlike labels its title stays without the colon once
        // translated.
        gbxPanel = Tagged(Named(new QGroupBox(QStringLiteral("Skupina:")), "GbxPanel"));
        auto* groupLayout = new QVBoxLayout(gbxPanel);
        // No buddy, so it is keyed by its own name; its colon is dropped in storage and kept on
        // screen.
        lblAlone = Tagged(Named(new QLabel(QStringLiteral("Samostatný:")), "LblAlone"));
        lblUntagged = Named(new QLabel(QStringLiteral("Beze změny:")), "LblUntagged");
        groupLayout->addWidget(lblAlone);
        groupLayout->addWidget(lblUntagged);
        btnOk = Tagged(Named(new QPushButton(QStringLiteral("Uložit")), "BtnOk"));
        btnUntagged = Named(new QPushButton(QStringLiteral("Nic")), "BtnUntagged");
        chbFlag = Tagged(Named(new QCheckBox(QStringLiteral("Zapnuto")), "ChBFlag"));
        rbA = Tagged(Named(new QRadioButton(QStringLiteral("Varianta A")), "RbA"));
        // Tagged but textless, so no base row is expected; emptyDisplayNameSetsOnlyHints shows it
        // can still take a hint.
        pnlPlain = Tagged(Named(new QFrame, "PnlPlain"));
        // The grid's columns IdUser and UserName become rows whose display name is the column
        // name; translations are expected in the model's headerData.
        dataSet = new SqlDataSet(&window);
        dataSet->setConnection(db);
        dataSet->setStatement(QStringLiteral("SELECT IdUser, UserName FROM Users"));
        dataSet->open();
        dbGridUsers = Tagged(Named(new QTableView, "DbGridUsers"));
        dbGridUsers->setModel(dataSet);
        // The tab widget itself is untagged, so only tabSystem's tab text is stored and tabOther
        // keeps "Jiné".
        pgCtrl = Named(new QTabWidget, "PgCtrl");
        tabSystem = Tagged(Named(new QWidget, "TabSystem"));
        tabOther = Named(new QWidget, "TabOther");
        pgCtrl->addTab(tabSystem, QStringLiteral("Systém"));
        pgCtrl->addTab(tabOther, QStringLiteral("Jiné"));
        for (QWidget* widget : {static_cast<QWidget*>(lblLogin), static_cast<QWidget*>(edtLogin),
                                static_cast<QWidget*>(lblKind), static_cast<QWidget*>(cmbKind),
                                static_cast<QWidget*>(gbxPanel), static_cast<QWidget*>(btnOk),
                                static_cast<QWidget*>(btnUntagged), static_cast<QWidget*>(chbFlag),
                                static_cast<QWidget*>(rbA), static_cast<QWidget*>(pnlPlain),
                                static_cast<QWidget*>(dbGridUsers), static_cast<QWidget*>(pgCtrl)})
            layout->addWidget(widget);
        // Parented to the window but outside the layout; ActSave and MnGrid still appear in
        // BaseTexts.
        actSave = Tagged(Named(new QAction(QStringLiteral("Uložit soubor"), &window), "ActSave"));
        mnGrid = Tagged(Named(new QMenu(QStringLiteral("Tabulka"), &window), "MnGrid"));
        // Child dialog with its own tagged button; BtnElsewhere is absent from BaseTexts and keeps
        // "Jinde", so TranslateForm is expected to leave this dialog alone.
        dialog = Named(new QDialog(&window), "FrmOther");
        dialogButton =
            Tagged(Named(new QPushButton(QStringLiteral("Jinde"), dialog), "BtnElsewhere"));
    }
};

// What the base language holds after the test window and messages were translated once.
Texts BaseTexts()
{
    // Expected base rows: label colons stripped, grid columns keyed by field name and message ids
    // as keys.
    Texts texts{
        TextLine(QStringLiteral("FrmTest"), QStringLiteral("Zkušební okno")),
        TextLine(QStringLiteral("UserLogin"), QStringLiteral("Přihlašovací jméno")),
        TextLine(QStringLiteral("CmBKind"), QStringLiteral("Druh")),
        TextLine(QStringLiteral("GbxPanel"), QStringLiteral("Skupina")),
        TextLine(QStringLiteral("LblAlone"), QStringLiteral("Samostatný")),
        TextLine(QStringLiteral("BtnOk"), QStringLiteral("Uložit")),
        TextLine(QStringLiteral("ChBFlag"), QStringLiteral("Zapnuto")),
        TextLine(QStringLiteral("RbA"), QStringLiteral("Varianta A")),
        TextLine(QStringLiteral("IdUser"), QStringLiteral("IdUser")),
        TextLine(QStringLiteral("UserName"), QStringLiteral("UserName")),
        TextLine(QStringLiteral("TabSystem"), QStringLiteral("Systém")),
        TextLine(QStringLiteral("ActSave"), QStringLiteral("Uložit soubor")),
        TextLine(QStringLiteral("MnGrid"), QStringLiteral("Tabulka")),
        TextLine(QStringLiteral("1001"), QStringLiteral("Opravdu vymazat modem:")),
        TextLine(QStringLiteral("1007"), QStringLiteral("Opravdu je volání vyřízeno?")),
        TextLine(QStringLiteral("1024"), QStringLiteral("Program uzavřen")),
    };
    // rowsOf sorts too, so the comparison does not depend on the order rows are stored in.
    texts.sort();
    return texts;
}

} // namespace

class TestTranslateForm : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup; the InterTexts table comes with it, as
    // databaseErrorsReachTheCaller can drop it.
    std::unique_ptr<TestDatabase> database;

    QSqlDatabase db() const { return database->db(); }

    Texts rowsOf(int languageId) const
    {
        Texts texts;
        QSqlQuery query(db());
        query.prepare(QStringLiteral(
            "SELECT ControlName, DisplayName, Hint FROM InterTexts WHERE IdLanguage = ?"));
        query.addBindValue(languageId);
        query.exec();
        while (query.next()) {
            texts << TextLine(query.value(0).toString(), query.value(1).toString(),
                              query.value(2).toString());
        }
        texts.sort();
        return texts;
    }

    int rowCount() const
    {
        return database->scalar(QStringLiteral("SELECT COUNT(*) FROM InterTexts")).toInt();
    }

    // An UPDATE, so it only changes a row that already exists; a QVERIFY failure here returns from
    // this helper only.
    void setTexts(int languageId, const QString& key, const QString& displayName,
                  const QString& hint)
    {
        QVERIFY(database->exec(QStringLiteral("UPDATE InterTexts SET DisplayName = ?, Hint = ? "
                                              "WHERE IdLanguage = ? AND ControlName = ?"),
                               {displayName, hint, languageId, key}));
    }

    // The default hint is an empty string, not null, so TextLine of the read-back row ends in a
    // bare bar.
    void addRow(int languageId, const QString& key, const QString& displayName,
                const QString& hint = QStringLiteral(""))
    {
        QVERIFY(database->exec(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, "
                                              "DisplayName, Hint) VALUES (?, ?, ?, ?)"),
                               {languageId, key, displayName, hint}));
    }

private slots:
    // The single Users row gives the test window's data set something to open; clearing MsgList
    // keeps one test's messages out of the next test's GetMsg.
    void init()
    {
        database = std::make_unique<TestDatabase>(QStringLiteral("translate"));
        QVERIFY(database->exec(
            QStringLiteral("CREATE TABLE Users (IdUser INTEGER, UserName TEXT(50))")));
        QVERIFY(database->exec(QStringLiteral("INSERT INTO Users VALUES (1, 'admin')")));
        LiftGlobal::MsgList.clear();
    }

    void cleanup() { database.reset(); }

    // The second pass must add no rows, so texts are matched by key rather than appended.
    void baseLanguageFillsItselfOnce()
    {
        TestWindow form(db());
        // Whole window (no single component), base language 0, clear flag set, all three messages.
        TranslateForm(&form.window, nullptr, 0, true, testMessages, testMessageCount, db());
        QCOMPARE(rowsOf(0), BaseTexts());
        // The first pass only stores: texts change from the next translation on.
        QCOMPARE(form.lblKind->text(), QStringLiteral("Druh"));
        QCOMPARE(form.gbxPanel->title(), QStringLiteral("Skupina:"));
        QCOMPARE(LiftGlobal::MsgList.size(), 3);
        QCOMPARE(GetMsg(1007), QStringLiteral("Opravdu je volání vyřízeno?"));

        TranslateForm(&form.window, nullptr, 0, true, testMessages, testMessageCount, db());
        QCOMPARE(rowCount(), int(BaseTexts().size()));
        // Buddied label regains a colon though it was designed without one.
        QCOMPARE(form.lblKind->text(), QStringLiteral("Druh:"));
        QCOMPARE(form.lblLogin->text(), QStringLiteral("Přihlašovací jméno:"));
        QCOMPARE(form.lblAlone->text(), QStringLiteral("Samostatný:"));
        QCOMPARE(form.gbxPanel->title(), QStringLiteral("Skupina"));
        QCOMPARE(form.lblUntagged->text(), QStringLiteral("Beze změny:"));
        QCOMPARE(form.dialogButton->text(), QStringLiteral("Jinde"));
        QCOMPARE(LiftGlobal::MsgList.size(), 3);
        QCOMPARE(GetMsg(1001), QStringLiteral("Opravdu vymazat modem:"));
        // An id that is not in the list gives a null string.
        QCOMPARE(GetMsg(9999), QString());
    }

    void newLanguageStartsAsCopyOfBase()
    {
        TestWindow form(db());
        TranslateForm(&form.window, nullptr, 0, true, testMessages, testMessageCount, db());
        setTexts(0, QStringLiteral("BtnOk"), QStringLiteral("Uložit"),
                 QStringLiteral("Uloží změny"));
        // The hint set on the base row just before shows up in language 1033, so the new language
        // is copied from stored base rows, not from the design.
        TranslateForm(&form.window, nullptr, 1033, true, testMessages, testMessageCount, db());
        QCOMPARE(rowsOf(1033), rowsOf(0));
        QCOMPARE(rowCount(), 2 * int(BaseTexts().size()));

        setTexts(1033, QStringLiteral("FrmTest"), QStringLiteral("Test window"), QString());
        setTexts(1033, QStringLiteral("BtnOk"), QStringLiteral("Save"), QStringLiteral("Saves"));
        setTexts(1033, QStringLiteral("CmBKind"), QStringLiteral("Kind"), QStringLiteral("k"));
        setTexts(1033, QStringLiteral("UserLogin"), QStringLiteral("Login"), QString());
        // This hint is never applied: the grid's tooltip stays empty at the check below.
        setTexts(1033, QStringLiteral("IdUser"), QStringLiteral("Id"), QStringLiteral("never"));
        setTexts(1033, QStringLiteral("TabSystem"), QStringLiteral("System"),
                 QStringLiteral("All"));
        setTexts(1033, QStringLiteral("ActSave"), QStringLiteral("Save file"), QString());
        setTexts(1033, QStringLiteral("MnGrid"), QStringLiteral("Grid"), QString());
        setTexts(1033, QStringLiteral("1001"), QStringLiteral("Really delete modem:"), QString());
        TranslateForm(&form.window, nullptr, 1033, true, testMessages, testMessageCount, db());

        QCOMPARE(form.window.windowTitle(), QStringLiteral("Test window"));
        QCOMPARE(form.btnOk->text(), QStringLiteral("Save"));
        QCOMPARE(form.btnOk->toolTip(), QStringLiteral("Saves"));
        QCOMPARE(form.lblKind->text(), QStringLiteral("Kind:"));
        QCOMPARE(form.lblKind->toolTip(), QStringLiteral("k"));
        QCOMPARE(form.lblLogin->text(), QStringLiteral("Login:"));
        QCOMPARE(form.dataSet->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
        QCOMPARE(form.dbGridUsers->toolTip(), QString());
        QCOMPARE(form.pgCtrl->tabText(0), QStringLiteral("System"));
        QCOMPARE(form.pgCtrl->tabToolTip(0), QStringLiteral("All"));
        // The untagged tab keeps its design text.
        QCOMPARE(form.pgCtrl->tabText(1), QStringLiteral("Jiné"));
        QCOMPARE(form.actSave->text(), QStringLiteral("Save file"));
        QCOMPARE(form.mnGrid->title(), QStringLiteral("Grid"));
        QCOMPARE(GetMsg(1001), QStringLiteral("Really delete modem:"));
        // A message not edited for 1033 keeps the text copied from the base.
        QCOMPARE(GetMsg(1024), QStringLiteral("Program uzavřen"));
    }

    // With no base rows, the new language stores the design texts itself and the base stays empty.
    void languageWithoutBaseTakesDesignTexts()
    {
        TestWindow form(db());
        TranslateForm(&form.window, nullptr, 5, true, testMessages, testMessageCount, db());
        QCOMPARE(rowsOf(5), BaseTexts());
        QCOMPARE(rowsOf(0), Texts());
    }

    // A null baseText or ownText means no row is inserted; "" or blanks inserts a row with blank
    // text. A blank own text is repaired from a non-blank base; otherwise the table's default text
    // is used.
    void messageRepair_data()
    {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<QString>("baseText"); // null: no base row
        QTest::addColumn<QString>("ownText");  // null: no row of the language
        QTest::addColumn<QString>("expected");
        const QString msgText = QStringLiteral("Opravdu vymazat modem:");
        QTest::newRow("blank repaired from base")
            << 7 << QStringLiteral("Smazat modem?") << QStringLiteral("  ")
            << QStringLiteral("Smazat modem?");
        QTest::newRow("blank base gives default")
            << 7 << QStringLiteral(" ") << QStringLiteral("") << msgText;
        QTest::newRow("no base gives default") << 7 << QString() << QStringLiteral("") << msgText;
        QTest::newRow("base language blank") << 0 << QString() << QStringLiteral(" ") << msgText;
        QTest::newRow("missing row copied from base")
            << 7 << QStringLiteral("Smazat modem?") << QString() << QStringLiteral("Smazat modem?");
        QTest::newRow("missing row without base") << 7 << QString() << QString() << msgText;
        QTest::newRow("own text kept")
            << 7 << QStringLiteral("Smazat modem?") << QStringLiteral("Delete modem?")
            << QStringLiteral("Delete modem?");
    }

    void messageRepair()
    {
        QFETCH(int, languageId);
        QFETCH(QString, baseText);
        QFETCH(QString, ownText);
        QFETCH(QString, expected);
        if (!baseText.isNull())
            addRow(0, QStringLiteral("1001"), baseText);
        if (!ownText.isNull())
            addRow(languageId, QStringLiteral("1001"), ownText);
        // No window, so only the message is handled; count 1 limits it to id 1001.
        TranslateForm(nullptr, nullptr, languageId, true, testMessages, 1, db());
        QCOMPARE(GetMsg(1001), expected);
        QVERIFY(rowsOf(languageId).contains(TextLine(QStringLiteral("1001"), expected)));
        // The repaired text is written back into the existing row rather than added as a second
        // one.
        QCOMPARE(database
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM InterTexts WHERE "
                                             "IdLanguage = ? AND ControlName = '1001'"),
                              {languageId})
                     .toInt(),
                 1);
    }

    // Clear flag off appends: one plug-in entry plus three messages gives 4. Clear flag on
    // replaces the list and drops 11001.
    void clearFlagDecidesWhetherMessagesAccumulate()
    {
        LiftGlobal::MsgList.append({QStringLiteral("plug-in text"), 11001});
        TranslateForm(nullptr, nullptr, 0, false, testMessages, testMessageCount, db());
        QCOMPARE(LiftGlobal::MsgList.size(), 4);
        QCOMPARE(GetMsg(11001), QStringLiteral("plug-in text"));
        TranslateForm(nullptr, nullptr, 0, true, testMessages, testMessageCount, db());
        QCOMPARE(LiftGlobal::MsgList.size(), 3);
        QCOMPARE(GetMsg(11001), QString());
        // Without a table the list is left alone, even with the clear flag.
        TranslateForm(nullptr, nullptr, 0, true, nullptr, 0, db());
        QCOMPARE(LiftGlobal::MsgList.size(), 3);
    }

    void singleComponentTranslatesOnlyIt()
    {
        TestWindow form(db());
        // Naming the grid stores only its two column rows, none for the window.
        TranslateForm(&form.window, form.dbGridUsers, 0, false, nullptr, 0, db());
        const Texts expected{TextLine(QStringLiteral("IdUser"), QStringLiteral("IdUser")),
                             TextLine(QStringLiteral("UserName"), QStringLiteral("UserName"))};
        QCOMPARE(rowsOf(0), expected);

        addRow(3, QStringLiteral("FrmTest"), QStringLiteral("Window"));
        addRow(3, QStringLiteral("BtnOk"), QStringLiteral("OK"));
        addRow(3, QStringLiteral("UserName"), QStringLiteral("User"));
        // Rows exist for the window and BtnOk, yet only the named grid's header changes.
        TranslateForm(&form.window, form.dbGridUsers, 3, false, nullptr, 0, db());
        QCOMPARE(form.dataSet->headerData(1, Qt::Horizontal).toString(), QStringLiteral("User"));
        QCOMPARE(form.window.windowTitle(), QStringLiteral("Zkušební okno"));
        QCOMPARE(form.btnOk->text(), QStringLiteral("Uložit"));

        // An untagged component is not translated even when named alone.
        addRow(3, QStringLiteral("BtnUntagged"), QStringLiteral("Nothing"));
        TranslateForm(&form.window, form.btnUntagged, 3, false, nullptr, 0, db());
        QCOMPARE(form.btnUntagged->text(), QStringLiteral("Nic"));
    }

    // Language 2 rows with empty display names are expected to set hints only, on buttons, edits,
    // tabs and, with text, a plain panel.
    void emptyDisplayNameSetsOnlyHints()
    {
        TestWindow form(db());
        form.lblAlone->setToolTip(QStringLiteral("label hint"));
        for (const char* key : {"BtnOk", "LblAlone", "EdtLogin", "TabSystem", "ActSave"})
            addRow(2, QLatin1String(key), QStringLiteral(""), QStringLiteral("nápověda"));
        addRow(2, QStringLiteral("PnlPlain"), QStringLiteral("Panel"), QStringLiteral("panel"));
        TranslateForm(&form.window, nullptr, 2, false, nullptr, 0, db());
        QCOMPARE(form.btnOk->text(), QStringLiteral("Uložit"));
        QCOMPARE(form.btnOk->toolTip(), QStringLiteral("nápověda"));
        QCOMPARE(form.edtLogin->toolTip(), QStringLiteral("nápověda"));
        QCOMPARE(form.pgCtrl->tabText(0), QStringLiteral("Systém"));
        QCOMPARE(form.pgCtrl->tabToolTip(0), QStringLiteral("nápověda"));
        QCOMPARE(form.pnlPlain->toolTip(), QStringLiteral("panel"));
        // Labels and menu items are no windowed controls: an empty text changes nothing.
        QCOMPARE(form.lblAlone->text(), QStringLiteral("Samostatný:"));
        QCOMPARE(form.lblAlone->toolTip(), QStringLiteral("label hint"));
        // A QAction's tooltip defaults to its text, so this shows the empty row left the action
        // untouched.
        QCOMPARE(form.actSave->toolTip(), QStringLiteral("Uložit soubor"));
    }

    // Keys are not qualified by window name: the second window's label and button take the first
    // window's stored texts, and only two rows result.
    void windowsShareTextsByKey()
    {
        // Two windows whose labels are bound to the same field and whose buttons share a name.
        struct FieldWindow
        {
            QWidget window;
            QLabel* label;
            QPushButton* button;
            FieldWindow(const char* name, const QString& caption, const QString& buttonText)
            {
                window.setObjectName(QLatin1String(name));
                // Left unnamed: its key comes from the buddy's dataField "Obec".
                label = Tagged(new QLabel(caption, &window));
                auto* edit = Tagged(new QLineEdit(&window));
                edit->setProperty("dataField", QStringLiteral("Obec"));
                label->setBuddy(edit);
                button = Tagged(Named(new QPushButton(buttonText, &window), "BtnClose"));
            }
        };
        FieldWindow first("FrmFirst", QStringLiteral("Obec:"), QStringLiteral("Zavřít"));
        FieldWindow second("FrmSecond", QStringLiteral("Město"), QStringLiteral("Konec"));
        TranslateForm(&first.window, nullptr, 0, false, nullptr, 0, db());
        TranslateForm(&second.window, nullptr, 0, false, nullptr, 0, db());
        QCOMPARE(second.label->text(), QStringLiteral("Obec:"));
        QCOMPARE(second.button->text(), QStringLiteral("Zavřít"));
        QCOMPARE(rowCount(), 2);
    }

    // With InterTexts gone, the database failure is expected to reach the caller as
    // std::runtime_error.
    void databaseErrorsReachTheCaller()
    {
        TestWindow form(db());
        QVERIFY(database->exec(QStringLiteral("DROP TABLE InterTexts")));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            TranslateForm(&form.window, nullptr, 0, true, testMessages, testMessageCount, db()));
    }
};

QTEST_MAIN(TestTranslateForm)
#include "tst_translateform.moc"
