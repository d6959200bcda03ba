#pragma once

#include <QApplication>

// The program's general error handler: an error that reaches the event loop ends only the
// action that raised it, is shown, and the program goes on.
class ParvelApplication : public QApplication
{
public:
    ParvelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
