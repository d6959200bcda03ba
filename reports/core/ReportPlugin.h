#pragma once

#include "ReportPluginInterface.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

// A report plug-in loaded by full path for one use and unloaded when this object goes. Each
// export is optional: a missing one gives nothing (no error). Texts the plug-in returns are
// copied at once, so nothing of the library is kept after it is unloaded.
class ReportPlugin
{
public:
    // A failure reported by the plug-in itself (GetSqlWithParams), with its message.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit ReportPlugin(const QString& fileName);
    ~ReportPlugin();
    ReportPlugin(const ReportPlugin&) = delete;
    ReportPlugin& operator=(const ReportPlugin&) = delete;

    bool isLoaded() const { return loaded_; }
    QString errorString() const { return library_.errorString(); }

    // The message table, valid while this object lives; nothing without the export.
    struct Messages
    {
        const TMsgInfo* table = nullptr;
        int count = 0;
    };
    std::optional<Messages> constMessages();

    // Name and description message numbers; nothing without the export.
    std::optional<std::pair<int, int>> description();

    // The visible-controls text; nothing without the export.
    std::optional<QString> visibleControls();

    // The report's SQL for the parameter text; nothing without the export. Throws Error with
    // the plug-in's message when the plug-in reports a failure.
    std::optional<QString> sqlWithParams(const QString& parameterText);

    // The field names of the result's date columns for the parameter text; nothing without the
    // export (an older plug-in) or when it fails.
    std::optional<QStringList> dateColumns(const QString& parameterText);

private:
    template <typename Function> Function resolve(const char* name);

    QLibrary library_;
    bool loaded_ = false;
};
