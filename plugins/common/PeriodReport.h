#pragma once

#include <QDateTime>
#include <QString>

// The frame of the three period reports (errors, service calls, emergency calls): a page with
// two dates and an optional lift, and a statement over one call table joined to Mobily for the
// days from the first date to the end of the second.
struct PeriodReport
{
    QString table;      // Errors, Services, Volani
    QString selectPart; // "SELECT … WHERE " (ends with a blank after WHERE)
    int fromCaption;    // message numbers of the captions
    int toCaption;
    int liftCaption;

    // The ten lines of the parameter page for the moment now (local time).
    QString visibleControls(const QDateTime& now) const;

    // The statement for the parameter text; throws PluginParameters::Error for a missing or
    // non-numeric date, a lift key that is not a whole number, or the lift filter on without a
    // lift.
    QString sql(const QString& parameterText) const;
};
