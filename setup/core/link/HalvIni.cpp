#include "HalvIni.h"

#include <QSettings>

namespace {

const QString SetupSection = QStringLiteral("Setup");

QString commandKey(int index)
{
    return QStringLiteral("E%1").arg(index + 1);
}

// A value written by hand with commas reads as a list; it is still one text.
QString valueText(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

QString HalvIni::readText(const QString& section, const QString& key) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {};
    return valueText(settings.value(section + QLatin1Char('/') + key));
}

QStringList HalvIni::readCommands() const
{
    QStringList commands;
    const QSettings settings(m_path, QSettings::IniFormat);
    const bool readable = settings.status() == QSettings::NoError;
    for (int index = 0; index < CommandCount; ++index) {
        commands << (readable ? valueText(settings.value(SetupSection + QLatin1Char('/') +
                                                         commandKey(index)))
                              : QString());
    }
    return commands;
}

bool HalvIni::writeText(const QString& section, const QString& key, const QString& value)
{
    return write({{key, value}}, section);
}

bool HalvIni::writeCommands(const QStringList& commands)
{
    QList<QPair<QString, QString>> keysAndValues;
    for (int index = 0; index < CommandCount; ++index)
        keysAndValues.append({commandKey(index), commands.value(index)});
    return write(keysAndValues, SetupSection);
}

bool HalvIni::write(const QList<QPair<QString, QString>>& keysAndValues, const QString& section)
{
    QSettings settings(m_path, QSettings::IniFormat);
    // A file that is no profile would be overwritten with only our keys; that is what the
    // user asked to store, the rest could not be read anyway.
    settings.beginGroup(section);
    for (const auto& [key, value] : keysAndValues)
        settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::AccessError) {
        m_error = QStringLiteral("Cannot write ") + m_path;
        return false;
    }
    m_error.clear();
    return true;
}
