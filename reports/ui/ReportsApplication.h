#pragma once

#include <QApplication>

// The viewer's general error handler: an error that no handler caught ends only the current
// action; its message is shown and the program goes on.
class ReportsApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};
