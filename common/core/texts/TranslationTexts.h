#pragma once

#include "MsgInfo.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The rows of InterTexts for the base language (0) and for one display language, read once per
// translation, and the rules that fill them: a missing row is added from the base language or
// from the design text, a message with an empty text is repaired. Rows are found by ControlName
// alone, so equal keys in different windows share one text.
//
// Database errors (a ControlName longer than the column, a lost connection) are thrown as
// std::runtime_error with the driver's text; nothing is caught here.
class TranslationTexts
{
public:
    struct Row
    {
        QVariant id;
        QString controlName;
        QString displayName;
        QString hint;
    };

    TranslationTexts(const QSqlDatabase& db, int languageId);

    int languageId() const { return languageId_; }
    std::optional<Row> languageRow(const QString& key) const;
    std::optional<Row> baseRow(const QString& key) const;

    // Makes sure each message has a non-empty row in the display language and appends it to
    // LiftGlobal::MsgList (emptied first when clearList is set). A null table does nothing.
    void translateMessages(const TMsgInfo* table, int count, bool clearList);

    // The display-language row of one translated item, or nothing. Without a row, one is added
    // (copied from the base language, or else the default text without its trailing ":") for
    // the next translation to find; the item keeps its texts this time.
    std::optional<Row> translateItem(const QString& key, QString defaultText);

private:
    struct Language
    {
        std::vector<Row> rows;
        QHash<QString, std::size_t> firstRow; // by ControlName
        std::optional<std::size_t> find(const QString& key) const;
        void add(Row row);
    };

    Language load(int languageId) const;
    std::size_t append(const QString& key, const QString& displayName, const QString& hint);
    void storeDisplayName(Row& row, const QString& displayName);

    QSqlDatabase db_;
    int languageId_;
    Language base_;
    Language language_;
};
