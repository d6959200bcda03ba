#include "Registry.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString registryKey = QStringLiteral("\\Software\\Tervolt\\Movexa\\");

// The program's empty captions as its caption hook wrote them once its start was done; the
// first line counts the captions looked at.
QStringList startAndCheck(const QString& program, const QString& folder, const QString& name)
{
    const QString report = folder + QLatin1Char('/') + name + QStringLiteral("-captions.txt");
    QFile::remove(report);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOVEXA_CAPTION_CHECK"), report);
    environment.insert(QStringLiteral("MOVEXA_HOME"), folder);
    environment.insert(QStringLiteral("MOVEXA_DATABASE"), folder + QStringLiteral("/Movexa.db"));
    environment.insert(QStringLiteral("MOVEXA_COMPUTERNAME"), QStringLiteral("PC1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {QStringLiteral("did not end: ") + QString::fromLocal8Bit(process.readAll())};
    }
    QFile file(report);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("no report, exit code %1: ").arg(process.exitCode()) +
                QString::fromLocal8Bit(process.readAll())};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int textRows(const QString& database, int language)
{
    int rows = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT count(*) FROM InterTexts WHERE IdLanguage = ?"));
            query.addBindValue(language);
            if (query.exec() && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

} // namespace

class TestStartCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    // In the order of a real first installation: the dispatcher creates the database, the
    // others open it; then the same in English, a language without texts of its own yet.
    void noEmptyCaptionAfterStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("language");
        const QList<QPair<const char*, QString>> programs = {
            {"Movexa", QStringLiteral(MOVEXA_PROGRAM)},
            {"MovexaReports", QStringLiteral(MOVEXA_REPORTS_PROGRAM)},
            {"MovexaLanguage", QStringLiteral(MOVEXA_LANGUAGE_PROGRAM)}};
        for (const int language : {0, 1033}) {
            for (const auto& [name, path] : programs)
                QTest::addRow("%s %d", name, language) << path << language;
        }
        // The board tool speaks English only.
        QTest::addRow("Parvel") << QStringLiteral(PARVEL_PROGRAM) << 0;
    }

    void noEmptyCaptionAfterStart()
    {
        QFETCH(QString, program);
        QFETCH(int, language);
        // The dispatcher takes its language from there, and the other programs follow it.
        QVERIFY(WriteRegistryString(registryKey, QStringLiteral("IdLanguage"),
                                    QString::number(language), true));
        const QStringList lines =
            startAndCheck(program, folder_.path(), QFileInfo(program).fileName());
        QVERIFY2(!lines.isEmpty() && lines.first().startsWith(QLatin1String("checked ")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines.first().mid(8).toInt() > 0, qPrintable(lines.first()));
        QVERIFY2(lines.size() == 1, qPrintable(lines.mid(1).join(QLatin1Char('\n'))));
        // The language was the one asked for: the dispatcher wrote its texts for it.
        if (QFileInfo(program).fileName() == QLatin1String("Movexa"))
            QVERIFY(textRows(folder_.filePath(QStringLiteral("Movexa.db")), language) > 0);
    }

private:
    QTemporaryDir folder_;
};

QTEST_GUILESS_MAIN(TestStartCaptions)
#include "tst_startcaptions.moc"
