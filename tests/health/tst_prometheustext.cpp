/*
 * Checks that `PrometheusText::format` turns a `HealthSnapshot` into exposition text that
 * `promtool` accepts. Label values must come out escaped, and numbers must use a decimal point
 * under a locale that uses a comma. A second test proves the checker rejects broken text, so an
 * empty complaint means something.
 */
#include "fixture_health.h"

#include "PrometheusText.h"

#include <QtTest>

namespace {

HealthSnapshot sample()
{
    HealthSnapshot s;
    // The first line name holds a quote and a backslash, the second a line feed, so every escape
    // in label values is exercised.
    s.lines = {{QStringLiteral("Deska \"1\"\\A"), 0, 1.5}, {QStringLiteral("GSM\nCOM1"), 2, -1}};
    s.emergencyCalls = 12;
    s.serviceCalls = 3;
    s.errorMessages = 1;
    s.journalWaiting = 4;
    s.setAside = 1;
    s.databaseConnected = true;
    s.openCalls = 2;
    s.takenCalls = 7;
    s.silentLifts = 5;
    s.escalations = 6;
    s.peersHeard = 1;
    s.peersKnown = 2;
    s.lastBackupTime = 1797225600;
    s.lastBackupOk = 1;
    s.clockUnsynchronised = true;
    return s;
}

} // namespace

class TestPrometheusText : public QObject
{
    Q_OBJECT

private slots:
    // Every family as Prometheus's checker wants it, line names with quotes, backslashes and
    // line ends escaped, numbers with a decimal point whatever the locale.
    void passesPromtool()
    {
        // The Czech locale writes 1.5 as "1,5", so this catches formatting that follows the
        // default locale.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        const QByteArray text = PrometheusText::format(sample());
        QCOMPARE(promtoolComplaints(text), QString());
        const QStringList lines = QString::fromUtf8(text).split(u'\n');
        QVERIFY(lines.contains(
            QStringLiteral("movexa_line_seconds_since_answer{line=\"Deska \\\"1\\\"\\\\A\"} 1.5")));
        QVERIFY(lines.contains(QStringLiteral("movexa_line_state{line=\"GSM\\nCOM1\"} 2")));
        QVERIFY(
            lines.contains(QStringLiteral("movexa_calls_registered_total{kind=\"emergency\"} 12")));
        QVERIFY(lines.contains(QStringLiteral("movexa_journal_waiting 4")));
        QVERIFY(lines.contains(QStringLiteral("movexa_last_backup_timestamp_seconds 1797225600")));
        QVERIFY(lines.contains(QStringLiteral("movexa_clock_unsynchronised 1")));
        QVERIFY(lines.contains(QStringLiteral("# TYPE movexa_escalations_total counter")));
        QLocale::setDefault(QLocale::c());
    }

    // The checker itself is no pushover: a text that breaks the format is refused.
    void promtoolRefusesBrokenText()
    {
        // The label value's quote is never closed, so this text must draw a complaint.
        QVERIFY(!promtoolComplaints("# TYPE movexa_x gauge\nmovexa_x{line=\"a} 1\n").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrometheusText)
#include "tst_prometheustext.moc"
