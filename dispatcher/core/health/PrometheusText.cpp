/*
 * Turns a HealthSnapshot into Prometheus text lines. format() goes through the snapshot field by
 * field with a local Writer. The Writer remembers the name set by the last family() call and puts
 * it at the start of each sample line. At the end it joins all lines with line ends. Line names
 * pass through labelValue before they are put between quotes, and every value is printed by
 * number() in the C locale. The families come out in the order of the calls in format().
 */
#include "PrometheusText.h"

#include <QLocale>
#include <QStringList>

namespace PrometheusText {

namespace {

// With 'g' and 15 significant digits, 3 prints as "3" and 0.25 as "0.25". A timestamp of
// 1700000000 seconds prints in full without an exponent, because it has fewer than 15 digits.
QString number(double value)
{
    // Machine numbers never follow the user's locale.
    return QLocale::c().toString(value, 'g', 15);
}

// Lines are collected in order. family() must come before the samples of its family, because
// sample() writes the name that the last family() stored.
class Writer
{
public:
    void family(const char* name, const char* type, const char* help)
    {
        name_ = QString::fromLatin1(name);
        // HELP comes before TYPE, and both come before the samples of the family, which is the
        // order the format expects.
        out_ << QStringLiteral("# HELP %1 %2").arg(name_, QString::fromUtf8(help))
             << QStringLiteral("# TYPE %1 %2").arg(name_, QString::fromLatin1(type));
    }
    void sample(double value, const QString& labels = {})
    {
        // Example: after family("movexa_line_state", …), sample(1, "line=\"A\"") gives
        // movexa_line_state{line="A"} 1. With empty labels the braces are left out.
        out_ << name_ + (labels.isEmpty() ? QString() : u'{' + labels + u'}') + u' ' +
                    number(value);
    }
    // The last line also gets a line end, because the text format requires the final line to end
    // with one.
    QByteArray text() const { return (out_.join(u'\n') + u'\n').toUtf8(); }

private:
    QString name_;
    QStringList out_;
};

} // namespace

// Backslash is replaced first, so the backslashes added for quotes and line ends are not doubled
// again. For example, a"b becomes a\"b; in the other order it would become a\\"b.
QString labelValue(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    return escaped;
}

QByteArray format(const HealthSnapshot& s)
{
    Writer w;
    w.family("movexa_line_state", "gauge",
             "State of a receiving line: 0 answers, 1 does not answer, 2 finds no network, -1 not "
             "known yet.");
    // There is one sample per line, labelled by its escaped name. With no lines, the family keeps
    // its HELP and TYPE but has no sample.
    for (const HealthSnapshot::Line& line : s.lines)
        w.sample(line.state, QStringLiteral("line=\"%1\"").arg(labelValue(line.name)));
    w.family("movexa_line_seconds_since_answer", "gauge",
             "Seconds since the line last answered; -1 when it never did.");
    for (const HealthSnapshot::Line& line : s.lines)
        w.sample(line.secondsSinceAnswer, QStringLiteral("line=\"%1\"").arg(labelValue(line.name)));
    w.family("movexa_calls_registered_total", "counter",
             "Records registered by this dispatcher since its start, by kind.");
    // Counts are converted to double because sample() takes one number type. A double holds whole
    // numbers exactly up to 2^53.
    w.sample(double(s.emergencyCalls), QStringLiteral("kind=\"emergency\""));
    w.sample(double(s.serviceCalls), QStringLiteral("kind=\"service\""));
    w.sample(double(s.errorMessages), QStringLiteral("kind=\"error\""));
    w.family("movexa_journal_waiting", "gauge",
             "Registrations waiting in the local journal for the database.");
    w.sample(s.journalWaiting);
    w.family("movexa_journal_set_aside", "gauge",
             "Records the database refused for good, set aside for the operator.");
    w.sample(s.setAside);
    w.family("movexa_database_connected", "gauge", "1 while the database answers.");
    // Flags are written as 1 or 0 so that they can be read as gauges.
    w.sample(s.databaseConnected ? 1 : 0);
    w.family("movexa_open_calls", "gauge",
             "Open emergency calls in the database, of all workstations; -1 while it is not "
             "connected.");
    w.sample(double(s.openCalls));
    w.family("movexa_calls_taken_total", "counter",
             "Emergency calls resolved at this workstation since its start.");
    w.sample(double(s.takenCalls));
    w.family("movexa_silent_lifts", "gauge", "Lifts silent for longer than allowed.");
    w.sample(s.silentLifts);
    w.family("movexa_escalations_total", "counter",
             "Escalations of open calls received since the start.");
    w.sample(double(s.escalations));
    w.family("movexa_peers_heard", "gauge", "Other workstations heard from.");
    w.sample(s.peersHeard);
    w.family("movexa_peers_known", "gauge", "Other workstations known.");
    w.sample(s.peersKnown);
    w.family("movexa_last_backup_timestamp_seconds", "gauge",
             "When the last database backup ended (seconds since 1970); 0 when none ended in "
             "this run.");
    w.sample(s.lastBackupTime);
    w.family("movexa_last_backup_success", "gauge",
             "1 when the last backup passed its integrity check, 0 when it failed, -1 before "
             "the first.");
    w.sample(s.lastBackupOk);
    w.family("movexa_disk_space_low", "gauge",
             "1 while the data folder's disk has less free space than set.");
    w.sample(s.diskLow ? 1 : 0);
    w.family("movexa_clock_unsynchronised", "gauge",
             "1 while the kernel says the system clock is not synchronised.");
    w.sample(s.clockUnsynchronised ? 1 : 0);
    return w.text();
}

} // namespace PrometheusText
