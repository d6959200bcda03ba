#pragma once

#include <QApplication>
#include <QString>

#include <functional>

// The general error handler of every program of the suite: an error (exception) that escapes
// an event handler, a slot or a timer ends only the action that raised it. The program shows
// the message in a box, logs it (stderr and the program's own log, when it has one) and runs
// on, so that an alarm being handled elsewhere is not taken down with it.
// Use it in place of QApplication in main().
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    using ErrorLogger = std::function<void(const QString& text)>;

    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The program's own log (the dispatcher's event list); errors also go to stderr.
    void setErrorLogger(ErrorLogger logger);

    // Shows and logs one error as the handler does; for errors caught elsewhere.
    void ReportUnhandledError(const QString& text);

    int unhandledErrorCount() const { return unhandledErrors_; }

    static GuardedApplication* instance();

signals:
    void unhandledError(const QString& text);

private:
    void showErrorBox(const QString& text);

    ErrorLogger logger_;
    int unhandledErrors_ = 0;
    bool reporting_ = false;
};
