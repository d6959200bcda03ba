#pragma once

#include "MsgInfo.h"

#include <QSqlDatabase>

class QObject;
class QWidget;

// Translates a window and a program's messages from InterTexts for one language, adding the
// rows that are missing (so the base language 0 fills itself with the design texts, and a new
// language starts as a copy of the base language).
//
// owner: the window; null translates the messages only. singleComponent: when given, only that
// component (and not the window's own title). languageId: the display language. clearMessages:
// empty LiftGlobal::MsgList before the messages are appended. msgTable/msgCount: the program's
// message table, null/0 for none. db: an open connection to the database holding InterTexts.
//
// Components, in the window's depth-first child order, are translated only when bit 0 of their
// tag (dynamic int property "tag") is set. The key (ControlName) and the design text:
//  - the window: its objectName, windowTitle (caption) and toolTip (hint);
//  - QLabel: with a buddy that is data-aware, the buddy's data field; with another buddy, the
//    buddy's objectName; without one, its own objectName. Caption text() (shown with a ":"
//    always, stored without it), hint toolTip();
//  - QTableView over a QSqlQueryModel (SqlDataSet): each column is one item, keyed by its field
//    name, caption the header text (the model's header data); the view itself gets nothing;
//  - QAction and QMenu (menu items): objectName, text/title, toolTip;
//  - QAbstractButton (buttons, check boxes, radio buttons) and QGroupBox: objectName, caption,
//    toolTip; a plain QFrame panel has no caption, only a hint;
//  - a QTabWidget page: objectName, its tab's text and tool tip;
//  - any other widget: objectName, hint only.
//
// Data-aware controls: a widget bound to a database field carries the dynamic string property
// "dataField" with the field's name (<property name="dataField" stdset="0"><string>Obec</string>
// in the .ui file); a label whose buddy has it is keyed by that field name, so labels of
// different windows bound to the same field share one text.
//
// Database errors are thrown as std::runtime_error; rows written before the error are kept.
void TranslateForm(QWidget* owner, QObject* singleComponent, int languageId, bool clearMessages,
                   const TMsgInfo* msgTable, int msgCount, const QSqlDatabase& db);
