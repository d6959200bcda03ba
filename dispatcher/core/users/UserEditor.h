#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>

class TDmMain;

// One user row being added or changed on the users page, with the save checks in their order.
// Nothing reaches the database before every check has passed.
class UserEditor
{
public:
    static constexpr int minPasswordLength = 6;
    static constexpr int maxPasswordLength = 15;

    enum class Mode
    {
        Browsing,
        Inserting,
        Editing,
    };

    // What the edit panel holds when "Zapsat" is pressed.
    struct Input
    {
        QString userLogin; // only read for a new row: the name cannot change later
        QString fstName;
        QString secName;
        QString oldPsw;
        QString newPsw;
        QString retypePsw;
        qint32 selectedLevel = 0; // taken only from a user who may choose levels
    };

    explicit UserEditor(TDmMain& dataModule);

    Mode mode() const { return mode_; }
    bool editing() const { return mode_ != Mode::Browsing; }

    // A new row (level 0, nothing else filled in).
    void BeginInsert();
    // The row as listed (IdUser, UserLogin, UserPsw, FstName, SecName, UserLevel ...).
    void BeginEdit(const QSqlRecord& row);
    void Cancel();

    // The row being edited; its fields as read when editing began.
    QVariant value(const QString& field) const;
    qint32 rowLevel() const;
    int rowId() const; // 0 for a new row

    // Runs the checks; on the first that fails returns its message number and stays in
    // editing. Otherwise writes the row (Changed := now; password, its time and who changed it
    // when a new one was given; the level unless the row is the administrator's) and returns 0;
    // postedId() is then the row's IdUser. The rights come from the logged-in user, not from
    // the panel: a row he may not change throws std::logic_error, and the old password is
    // asked for unless UserRights::OldPasswordRequired says otherwise.
    int Post(const Input& input, int currentUserId, qint32 currentLevel);
    int postedId() const { return postedId_; }

    // Removed := now minus one second; the row stays in the table. Throws std::logic_error
    // unless the logged-in user may remove it.
    void Remove(int idUser, qint32 currentLevel);

private:
    bool loginTaken(const QString& userLogin) const;
    void write(const Input& input, const QVariant& passwordText, qint32 level, int currentUserId);

    TDmMain& dm_;
    Mode mode_ = Mode::Browsing;
    QSqlRecord row_;
    int postedId_ = 0;
};
