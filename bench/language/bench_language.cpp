// Copying a 20,000-row language and importing a 20,000-row database file, on a database made
// by the dispatcher in a temporary folder. Run: build/bench/language/bench_language [--database
// postgresql://…] (the URL names an empty database the run may fill).
#include "DatabaseConnection.h"
#include "InterTextsStore.h"
#include "LiftGlobal.h"
#include "ProgramPaths.h"
#include "TDmMain.h"
#include "TextsImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Number of rows fill writes for each language.
constexpr int rows = 20000;

// Writes all the rows in one transaction. Every language gets the same control names Control0 to
// Control19999; the prefix makes each language's display texts different.
void fill(QSqlDatabase db, int language, const QString& prefix)
{
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO InterTexts (IdLanguage, ControlName, DisplayName, "
                                  "Hint) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        insert.addBindValue(language);
        insert.addBindValue(QStringLiteral("Control%1").arg(i));
        insert.addBindValue(prefix + QStringLiteral(" text %1, \"žluťoučký\"").arg(i));
        insert.addBindValue(QStringLiteral("hint %1").arg(i));
        insert.exec();
    }
    db.commit();
}

// Points ProgramPaths at the given home and database, then lets TDmMain open it. The TDmMain goes
// out of scope on return, and only the location is handed back.
QString makeDatabase(const QString& home, const QString& location)
{
    ProgramPaths::init({QStringLiteral("--home"), home, QStringLiteral("--database"), location});
    TDmMain dm;
    dm.OpenDatabase();
    return location;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    LiftGlobal::InitProgramState();
    QTemporaryDir dir;
    const QStringList arguments = QCoreApplication::arguments();
    // Position 0 is the program name, so a value above 0 means the option was given.
    const qsizetype option = arguments.indexOf(QStringLiteral("--database"));
    const QString own =
        makeDatabase(dir.path(), option > 0 ? arguments.value(option + 1)
                                            : dir.filePath(QStringLiteral("Movexa.db")));
    // The second database has its own home folder, "other", inside the temporary folder.
    const QString other = makeDatabase(dir.filePath(QStringLiteral("other")),
                                       dir.filePath(QStringLiteral("Other.db")));
    {
        QSqlDatabase otherDb = DatabaseConnection::open(QStringLiteral("other"), other);
        // The source file holds language 1045, and the dispatcher's own database gets language 0.
        fill(otherDb, 1045, QStringLiteral("Polski"));
        otherDb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QSqlDatabase db = DatabaseConnection::open(QStringLiteral("own"), own);
    fill(db, 0, QStringLiteral("Základ"));
    InterTextsStore store(db);

    QElapsedTimer timer;
    timer.start();
    // The copy between language ids 0 and 1031 is timed by itself; the import that follows is
    // timed after restart.
    const int copied = store.CopyMissing(0, 1031);
    std::printf("copy of a %d-row language: %d rows in %lld ms\n", rows, copied,
                static_cast<long long>(timer.elapsed()));

    timer.restart();
    const TextsImport::Result imported = TextsImport::ImportDatabaseFile(db, other);
    std::printf("import of a %d-row file: %d added, %d replaced in %lld ms\n", rows, imported.added,
                imported.replaced, static_cast<long long>(timer.elapsed()));

    timer.restart();
    // Importing the same file a second time meets rows that are already there. Its printed counts
    // and time show how the import behaves then.
    const TextsImport::Result again = TextsImport::ImportDatabaseFile(db, other);
    std::printf("the same import again: %d added, %d replaced in %lld ms\n", again.added,
                again.replaced, static_cast<long long>(timer.elapsed()));
    return 0;
}
