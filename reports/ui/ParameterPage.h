#pragma once

#include "NameValueList.h"

#include <QDate>
#include <QString>

#include <functional>

class QGroupBox;
class QObject;
class QTableView;
class QWidget;

// The parameter page of the reports viewer as a plug-in addresses it: reset, apply the lines of
// a visible-controls text to the window's components, collect the parameter text.
//
// Component kinds: a panel is a plain QFrame, a label a QLabel, a check box a QCheckBox, a radio
// group a RadioGroup, a group box another QGroupBox, a date picker a QDateEdit, a combo box a
// QComboBox and a data grid a QTableView. A line that names no component, a keyword that does
// not apply to the component's kind or a value that cannot be read has no effect.
class ParameterPage
{
public:
    // Sets a grid's statement and opens it; false when it cannot be opened.
    using GridStatement = std::function<bool(QTableView* grid, const QString& statement)>;

    ParameterPage(QWidget* window, QWidget* pnlSetParams, QGroupBox* grBParam,
                  GridStatement gridStatement);

    // Hides every control of tag bit 0 inside the panels of the page, removes the check boxes
    // added to the group box, shows the page.
    void reset();

    // One line of a visible-controls text.
    void applyLine(const QString& name, const QString& value);

    // One keyword to one component; false when it had no effect.
    bool applyProperty(QObject* component, const QString& keyword, const QString& value);

    // The parameter text of the controls that are showing.
    NameValueList collect() const;

    // The component of the window with that name, letter case ignored; null when none.
    QObject* findComponent(const QString& name) const;

    // Shows a control and its parents up to the page (or a tab page, or the window).
    void showWithParents(QWidget* control);

    // Days since 30 December 1899.
    static int dayNumberOf(const QDate& date);

private:
    bool isShowing(const QWidget* control) const;
    void resetChildren(QWidget* panel);
    void collectChildren(const QWidget* parent, NameValueList& parameters) const;
    bool applyToAnyControl(QWidget* control, const QString& keyword, const QString& value);
    bool applyToKind(QWidget* control, const QString& keyword, const QString& value);

    QWidget* window_;
    QWidget* page_;
    QGroupBox* grBParam_;
    GridStatement gridStatement_;
};
