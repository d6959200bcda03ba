#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TFrmLanguage.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {
// The general error handler: an error that reaches the event loop ends the current action only.
class LanguageApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "MovexaLanguage: %s\n", error.what());
            QMessageBox::critical(activeWindow(), QStringLiteral("MovexaLanguage"),
                                  QString::fromUtf8(error.what()));
        }
        return false;
    }
};
} // namespace

int main(int argc, char* argv[])
{
    LanguageApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MovexaLanguage"));
    QApplication::setOrganizationName(QStringLiteral("Tervolt"));
    QApplication::setApplicationVersion(QStringLiteral(MOVEXA_VERSION));
    const QStringList arguments = QApplication::arguments();
    LiftGlobal::InitProgramState();
    ProgramPaths::init(arguments);

    TFrmLanguage window;
    window.show();
    // --screenshot FILE: the window as it starts, written to FILE, then the program ends.
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot > 0) {
        const QString path = arguments.value(screenshot + 1);
        QTimer::singleShot(200, &window, [&window, path] {
            if (!window.grab().save(path))
                std::fprintf(stderr, "MovexaLanguage: cannot write %s\n", qPrintable(path));
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
