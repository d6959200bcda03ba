#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// A test hook of every program of the suite, off unless its environment variable is set:
// MOVEXA_CAPTION_CHECK=<file>: once the started program's event loop first waits for input (its
// start sequence done, a dialog it opened at start included), every empty caption among the
// actions and menu items, buttons, tabs, labels (translated ones, those naming a control and
// those marked with the dynamic property "caption", which show a message) and column titles of
// all its widgets is written to the file, one a line, after a first line "checked <n>" with the
// number of captions looked at; then the program quits. Qt's own parts (scroll arrows, the
// calendar's buttons, a line edit's clear button), buttons that show a picture with a hint and
// check boxes captioned by a label beside them are skipped.
class CaptionCheck : public QObject
{
    Q_OBJECT

public:
    CaptionCheck();

    // The empty captions of all widgets now, each as "<kind> <object path>"; checked counts
    // the captions looked at.
    static QStringList EmptyCaptions(int* checked = nullptr);

private:
    void loopWaits();
    void writeAndQuit();

    QString file_;
    bool scheduled_ = false;
};
