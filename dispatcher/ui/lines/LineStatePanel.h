#pragma once

#include <QGroupBox>

class LineStateList;
class QListView;

// The lines that are down now, on the main window below its pages: newest first, with time and
// line, shown only while some line is down. It never takes the focus or blocks the window.
class LineStatePanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit LineStatePanel(LineStateList& lines, QWidget* parent = nullptr);

    QListView* LstLineStates() const { return list_; }

private:
    void follow();

    LineStateList& lines_;
    QListView* list_;
};
