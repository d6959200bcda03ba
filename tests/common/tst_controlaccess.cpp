/*
 * Tests ApplyUserLevel and SetPanelEnabled on small widget trees. Widgets carry a "tag" property
 * of access flags. Each test builds controls, applies a user level or a panel state, and then
 * checks visibility, read-only and enabled state, including the widgets the calls must leave
 * alone.
 */
#include "ControlAccess.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

constexpr qint32 administrator = qint32(ulAdministrator | ulFullEdit | ulFullView); // -536870912
constexpr qint32 fullAccess = qint32(ulFullEdit | ulFullView);                      // 1610612736
constexpr qint32 operatorLevel = qint32(ulOperatorEdit | ulOperatorView);           // 402653184

// Stores the tag as a signed 32-bit property, the same representation the levels use, and returns
// the widget so it can be tagged where it is created.
template <typename T> T* Tagged(T* widget, quint32 tag)
{
    widget->setProperty("tag", qint32(tag));
    return widget;
}

} // namespace

class TestControlAccess : public QObject
{
    Q_OBJECT

private slots:
    void constants()
    {
        // Pins the combined levels to these signed values, so any change to a flag's bits fails
        // here first.
        QCOMPARE(administrator, -536870912);
        QCOMPARE(fullAccess, 1610612736);
        QCOMPARE(operatorLevel, 402653184);
        QCOMPARE(qint32(ulAdministrator | ulFullView), -1610612736);
    }

    void applyUserLevel_data()
    {
        QTest::addColumn<qint32>("level");
        QTest::addColumn<quint32>("tag");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("readOnly");
        const quint32 panelTag = ulAdministrator | ulFullView; // 0xA0000000
        const quint32 pageTag = panelTag | 1u;                 // 0xA0000001
        const quint32 editable = ulAdministrator | ulFullEdit | ulFullView;
        const quint32 operatorView = ulAdministrator | ulOperatorView;
        const quint32 operatorEdit = ulAdministrator | ulOperatorEdit | ulOperatorView;
        // By these rows, an administrator sees and edits every administrator tag. Full access sees
        // view tags read-only, edits with an edit tag and loses operator tags. An operator loses
        // view and page tags, sees operator view read-only and edits with operator edit.
        QTest::newRow("administrator, view tag") << administrator << panelTag << true << false;
        QTest::newRow("administrator, page tag") << administrator << pageTag << true << false;
        QTest::newRow("administrator, operator tag")
            << administrator << operatorView << true << false;
        QTest::newRow("full access, view tag") << fullAccess << panelTag << true << true;
        QTest::newRow("full access, edit tag") << fullAccess << editable << true << false;
        QTest::newRow("full access, operator tag") << fullAccess << operatorView << false << false;
        QTest::newRow("operator, view tag") << operatorLevel << panelTag << false << false;
        QTest::newRow("operator, page tag") << operatorLevel << pageTag << false << false;
        QTest::newRow("operator, operator view") << operatorLevel << operatorView << true << true;
        QTest::newRow("operator, operator edit") << operatorLevel << operatorEdit << true << false;
        // At operator level, a control with no tag, or with a tag lacking the administrator bit,
        // is left as it is.
        QTest::newRow("untagged stays") << operatorLevel << 0u << true << false;
        QTest::newRow("without administrator bit stays")
            << operatorLevel << ulFullView << true << false;
    }
    void applyUserLevel()
    {
        QFETCH(qint32, level);
        QFETCH(quint32, tag);
        QFETCH(bool, visible);
        QFETCH(bool, readOnly);

        // Controls at three depths, one of each kind, all with the same tag.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = Tagged(new QLineEdit, tag);
        auto* group = new QGroupBox;
        auto* memo = Tagged(new QPlainTextEdit, tag);
        auto* richMemo = Tagged(new QTextEdit, tag);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(memo);
        groupLayout->addWidget(richMemo);
        auto* tabs = new QTabWidget;
        auto* firstPage = new QWidget;
        // A tagged tab page is hidden through its tab, so its state is read with isTabVisible. The
        // untagged first page must stay visible.
        auto* page = Tagged(new QWidget, tag);
        tabs->addTab(firstPage, QStringLiteral("Volání"));
        tabs->addTab(page, QStringLiteral("Systém"));
        auto* button = Tagged(new QPushButton(QStringLiteral("Přidat"), page), tag);
        layout->addWidget(edit);
        layout->addWidget(group);
        layout->addWidget(tabs);

        ApplyUserLevel(&window, level);

        for (QWidget* control : {static_cast<QWidget*>(edit), static_cast<QWidget*>(memo),
                                 static_cast<QWidget*>(richMemo), static_cast<QWidget*>(button)})
            QCOMPARE(control->isHidden(), !visible);
        QCOMPARE(tabs->isTabVisible(1), visible);
        QCOMPARE(tabs->isTabVisible(0), true);
        QCOMPARE(edit->isReadOnly(), readOnly);
        QCOMPARE(memo->isReadOnly(), readOnly);
        QCOMPARE(richMemo->isReadOnly(), readOnly);
    }

    void windowActionsAndDialogsAreLeftAlone()
    {
        QWidget window;
        // The window itself, an action and a control inside a child dialog all carry administrator
        // tags, yet none of them changes at operator level.
        Tagged(&window, ulAdministrator | ulFullView);
        auto* action = Tagged(new QAction(QStringLiteral("Uživatelé"), &window), ulAdministrator);
        auto* dialog = new QDialog(&window);
        auto* dialogEdit = Tagged(new QLineEdit(dialog), ulAdministrator | ulFullView);
        window.show();
        ApplyUserLevel(&window, operatorLevel);
        QVERIFY(window.isVisible());
        QVERIFY(action->isVisible());
        QVERIFY(!dialogEdit->isHidden());
    }

    void readOnlyIsUndoneForAnAdministrator()
    {
        QWidget window;
        auto* edit = Tagged(new QLineEdit(&window), ulAdministrator | ulFullView);
        // Full access makes the view-tagged edit read-only. Raising the level to administrator
        // must clear that again, and dropping to operator hides the edit without locking it.
        ApplyUserLevel(&window, fullAccess);
        QVERIFY(edit->isReadOnly());
        ApplyUserLevel(&window, administrator);
        QVERIFY(!edit->isReadOnly());
        ApplyUserLevel(&window, operatorLevel);
        QVERIFY(edit->isHidden());
        QVERIFY(!edit->isReadOnly()); // a hidden control keeps its lock state
    }

    void setPanelEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("disable") << false;
        QTest::newRow("enable") << true;
    }
    void setPanelEnabled()
    {
        QFETCH(bool, enabled);
        QWidget window;
        auto* panel = new QWidget(&window);
        auto* edit = new QLineEdit(panel);
        auto* group = new QGroupBox(panel);
        auto* nestedButton = new QPushButton(group);
        auto* outside = new QPushButton(&window);
        // Start from the opposite state, including a control disabled on its own.
        for (QWidget* widget : {panel, static_cast<QWidget*>(edit), static_cast<QWidget*>(group)})
            widget->setEnabled(!enabled);
        // The nested button is disabled on its own, so enabling the panel must clear the button's
        // own state too, not only the panel's.
        nestedButton->setEnabled(false);

        SetPanelEnabled(panel, enabled);
        for (QWidget* widget : {panel, static_cast<QWidget*>(edit), static_cast<QWidget*>(group),
                                static_cast<QWidget*>(nestedButton)}) {
            QCOMPARE(widget->isEnabled(), enabled);
            // Each control's own state is set, not only inherited from the panel.
            QCOMPARE(widget->testAttribute(Qt::WA_ForceDisabled), !enabled);
        }
        // SetPanelEnabled reaches only the panel and its descendants; a sibling button keeps its
        // state.
        QVERIFY(outside->isEnabled());
    }
};

// These tests build widgets, which need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestControlAccess)
#include "tst_controlaccess.moc"
