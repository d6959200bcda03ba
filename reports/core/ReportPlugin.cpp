/*
 * Loads one plug-in library and calls its exports through typed function pointers. Each wrapper
 * resolves its export by name at call time. It returns nullopt when the library failed to load or
 * lacks that export, so callers can tell a missing export from an empty answer. Texts cross the
 * boundary as UTF-8 and are copied into a QString right after the call.
 */
#include "ReportPlugin.h"

#include "NameValueList.h"

#include <QFileInfo>

ReportPlugin::ReportPlugin(const QString& fileName)
    : library_(QFileInfo(fileName).absoluteFilePath())
{
    // Symbols are bound at once, so that a library with unresolved names fails here rather than
    // in the middle of a call; each plug-in keeps its own names to itself.
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // A failed load is kept in loaded_, and every later resolve then gives nullptr.
    loaded_ = library_.load();
}

ReportPlugin::~ReportPlugin()
{
    // Only a library that this object loaded is unloaded.
    if (loaded_)
        library_.unload();
}

template <typename Function> Function ReportPlugin::resolve(const char* name)
{
    return loaded_ ? reinterpret_cast<Function>(library_.resolve(name)) : nullptr;
}

std::optional<ReportPlugin::Messages> ReportPlugin::constMessages()
{
    const auto function = resolve<GetConstMsgsFunction>(ReportPluginExports::GetConstMsgs);
    if (!function)
        return std::nullopt;
    const TMsgInfo* table = nullptr;
    std::int32_t count = 0;
    function(&table, &count);
    // A present export with a null table or a negative count yields an empty message list, not
    // nullopt.
    if (!table || count < 0)
        return Messages{};
    return Messages{table, int(count)};
}

std::optional<std::pair<int, int>> ReportPlugin::description()
{
    const auto function = resolve<GetDescriptionFunction>(ReportPluginExports::GetDescription);
    if (!function)
        return std::nullopt;
    std::int32_t name = 0;
    std::int32_t desc = 0;
    function(&name, &desc);
    return std::make_pair(int(name), int(desc));
}

std::optional<QString> ReportPlugin::visibleControls()
{
    const auto function =
        resolve<GetVisibleControlsFunction>(ReportPluginExports::GetVisibleControls);
    if (!function)
        return std::nullopt;
    const char* text = nullptr;
    function(&text);
    return QString::fromUtf8(text ? text : "");
}

std::optional<QString> ReportPlugin::sqlWithParams(const QString& parameterText)
{
    const auto function = resolve<GetSqlWithParamsFunction>(ReportPluginExports::GetSqlWithParams);
    if (!function)
        return std::nullopt;
    // The byte array keeps the UTF-8 text alive for the whole call.
    const QByteArray parameters = parameterText.toUtf8();
    const char* text = nullptr;
    const std::int32_t result = function(parameters.constData(), &text);
    const QString copied = QString::fromUtf8(text ? text : "");
    // A nonzero result is a failure: the plug-in's text becomes the Error message, or a fixed text
    // when the plug-in gave none.
    if (result != 0)
        throw Error(copied.isEmpty() ? "The report could not build its statement."
                                     : copied.toStdString());
    return copied;
}

std::optional<QStringList> ReportPlugin::dateColumns(const QString& parameterText)
{
    const auto function = resolve<GetDateColumnsFunction>(ReportPluginExports::GetDateColumns);
    if (!function)
        return std::nullopt;
    const QByteArray parameters = parameterText.toUtf8();
    const char* text = nullptr;
    // A failing call is treated like a missing export.
    if (function(parameters.constData(), &text) != 0)
        return std::nullopt;
    QStringList names;
    // Takes one name per line; lines are trimmed and blank ones dropped.
    for (const QString& line : NameValueList::splitLines(QString::fromUtf8(text ? text : ""))) {
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    }
    return names;
}
