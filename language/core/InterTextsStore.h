#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// The translated texts as the editor changes them: the language lists, copying the rows a
// target language lacks, saving a row's texts, and the CSV exchange with translators.
// Errors are thrown as std::runtime_error with a text for the user (the database's own text
// where the database refused); a change that fails changes nothing.
class InterTextsStore
{
public:
    static constexpr int ControlNameLength = 50;
    static constexpr int TextLength = 150; // DisplayName and Hint

    struct Language
    {
        int id = 0;
        QString name;
    };

    explicit InterTextsStore(const QSqlDatabase& db);

    // The statement of AQbeSrcLanguage and AQbeDstLanguage, with the parameter IdLang.
    static QString TextsStatement();

    QList<Language> SourceLanguages(); // languages that have texts
    QList<Language> TargetLanguages(); // every language but the base one, by name

    static bool CopyEnabled(std::optional<int> source, std::optional<int> target);

    // Adds to target every row of source whose ControlName target lacks; returns the count.
    int CopyMissing(int source, int target);

    // Stores DisplayName and Hint of the target row (language, controlName).
    void SaveTexts(int language, const QString& controlName, const QString& displayName,
                   const QString& hint);

    // One target language for a spreadsheet: control name, source display name and hint, target
    // display name and hint, one record per control of either language, by control name.
    QByteArray ExportCsv(int source, int target);
    // Takes back the target columns of such a file: existing rows get the file's texts, missing
    // rows are added (unless both texts are empty). Returns the rows changed or added. A
    // malformed file (TextsCsv::MalformedCsv, with its line) changes nothing.
    int ImportCsv(int target, const QByteArray& csv);

    // Throws with a clear message when a text does not fit its column.
    static void CheckLengths(const QString& controlName, const QString& displayName,
                             const QString& hint);

    // Runs work in one transaction: everything or, when it throws, nothing.
    static void InTransaction(QSqlDatabase& db, const std::function<void()>& work);

private:
    QList<Language> languages(const QString& statement);

    QSqlDatabase db_;
};
