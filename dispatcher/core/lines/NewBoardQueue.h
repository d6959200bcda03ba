#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class TModemInfo;
class TModems;

// Boards seen for the first time wait here for their line dialog, by serial number. They are
// offered one after the other, never one dialog inside another, and only while a user who may
// configure lines (the hardware page's users) is logged in; the others wait for such a user.
class NewBoardQueue : public QObject
{
    Q_OBJECT

public:
    using MayConfigure = std::function<bool()>;
    // Shows the line dialog for the board's line modally and returns when it is closed.
    using Offer = std::function<void(TModemInfo& line, const QString& serial)>;

    NewBoardQueue(TModems& lines, MayConfigure mayConfigure, Offer offer,
                  QObject* parent = nullptr);

    // A board found without a line of its own (its line without a row is already made).
    void Add(const QString& serial);
    // Offers the waiting boards in turn while they may be; called again after a log-in.
    void OfferWaiting();

    QStringList waiting() const { return waiting_; }

signals:
    // The boards still waiting, after each change; empty when none waits.
    void waitingChanged(const QStringList& serials);

private:
    TModems& lines_;
    MayConfigure mayConfigure_;
    Offer offer_;
    QStringList waiting_;
    bool offering_ = false;
};
