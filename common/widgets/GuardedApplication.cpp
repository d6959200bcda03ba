#include "GuardedApplication.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {
// The box of one text stays single while the same error repeats (a timer failing every tick).
constexpr auto errorBoxName = "GeneralErrorBox";
} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication() = default;

GuardedApplication* GuardedApplication::instance()
{
    return qobject_cast<GuardedApplication*>(QCoreApplication::instance());
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportUnhandledError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportUnhandledError(QStringLiteral("Neznámá chyba"));
    }
    return false;
}

void GuardedApplication::setErrorLogger(ErrorLogger logger)
{
    logger_ = std::move(logger);
}

void GuardedApplication::ReportUnhandledError(const QString& text)
{
    ++unhandledErrors_;
    std::fprintf(stderr, "%s: %s\n", qPrintable(applicationName()), qPrintable(text));
    std::fflush(stderr);
    // An error while reporting an error is not reported again.
    if (reporting_)
        return;
    reporting_ = true;
    try {
        if (logger_)
            logger_(text);
        emit unhandledError(text);
    } catch (...) {
    }
    reporting_ = false;
    // The box opens after the failed action has unwound, and it does not wait for the operator:
    // timers, lines and alarms go on behind it.
    QTimer::singleShot(0, this, [this, text] { showErrorBox(text); });
}

void GuardedApplication::showErrorBox(const QString& text)
{
    const auto widgets = topLevelWidgets();
    for (QWidget* widget : widgets) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->objectName() == QLatin1String(errorBoxName) && box->text() == text &&
            box->isVisible())
            return;
    }
    QWidget* parent = activeWindow();
    if (qobject_cast<QMessageBox*>(parent))
        parent = nullptr;
    auto* box = new QMessageBox(QMessageBox::Critical, applicationDisplayName(), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QLatin1String(errorBoxName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
