#include "NewBoardQueue.h"

#include "TModemInfo.h"
#include "TModems.h"

#include <QScopedValueRollback>

NewBoardQueue::NewBoardQueue(TModems& lines, MayConfigure mayConfigure, Offer offer,
                             QObject* parent)
    : QObject(parent), lines_(lines), mayConfigure_(std::move(mayConfigure)),
      offer_(std::move(offer))
{
}

void NewBoardQueue::Add(const QString& serial)
{
    if (serial.isEmpty() || waiting_.contains(serial, Qt::CaseInsensitive))
        return;
    waiting_ << serial;
    emit waitingChanged(waiting_);
    OfferWaiting();
}

void NewBoardQueue::OfferWaiting()
{
    // A board found while a dialog is open waits for it to close: the loop below offers it.
    if (offering_)
        return;
    const QScopedValueRollback offering(offering_, true);
    while (!waiting_.isEmpty() && mayConfigure_()) {
        const QString serial = waiting_.takeFirst();
        emit waitingChanged(waiting_);
        TModemInfo* line = lines_.FindLineByDevice(serial);
        // Given a row meanwhile ("Nový modem" on the hardware page).
        if (!line || line->IdModem > 0)
            continue;
        offer_(*line, serial);
    }
}
