/*
 * Builds the support e-mail of the settings page from three per-computer settings, putting in a
 * default address when none was ever stored, and turns the texts into a mailto URL.
 */
#include "SupportMail.h"

#include "LiftGlobal.h"
#include "TDmMain.h"

#include <QSettings>

QString SupportMail::defaultAddress()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Tervolt"), QStringLiteral("Movexa"));
    return settings.value(QStringLiteral("Support/EmailTo"), QLatin1String(DefaultAddress))
        .toString();
}

SupportMail::Texts SupportMail::load(TDmMain& dataModule)
{
    const QString addressKey = QLatin1String(AddressSetting);
    Texts texts{dataModule.GetSetting(addressKey),
                dataModule.GetSetting(QLatin1String(SubjectSetting)),
                dataModule.GetSetting(QLatin1String(BodySetting))};
    // The count tells an address stored empty (count 1) from no row at all (count 0); both the
    // computer and the variable name are compared ignoring case.
    const QVariant stored = dataModule.SelectValue(
        QStringLiteral("SELECT count(*) FROM Settings WHERE UPPER(ComputerName) = UPPER(?) AND "
                       "UPPER(VariableName) = UPPER(?)"),
        {LiftGlobal::LocalComputerName, addressKey});
    // Without the server only the local copy answers, which cannot tell "never stored" from
    // "stored empty"; an empty address then counts as never stored.
    const bool neverStored = stored.isValid() ? stored.toInt() == 0 : texts.address.isEmpty();
    if (neverStored)
        texts.address = defaultAddress();
    return texts;
}

QUrl SupportMail::mailUrl(const Texts& texts)
{
    QString body = texts.body;
    // Line breaks are first reduced to LF, so "a\r\nb\rc" becomes "a\nb\nc" and then
    // "a\r\nb\r\nc"; replacing LF alone would turn an existing CRLF into CRCRLF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(u'\r', u'\n');
    body.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Only "@" stays unencoded in the address; "?", "&" and line breaks in any part are
    // percent-encoded.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(texts.address.trimmed(), "@") +
                               "?subject=" + QUrl::toPercentEncoding(texts.subject) +
                               "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}
