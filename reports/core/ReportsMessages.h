#pragma once

#include "MsgInfo.h"

// The viewer's numbered messages (block 10001 upwards), registered for translation at start-up
// and after each change of language.
namespace ReportsMessages {

enum Number : int
{
    FileCreated = 10001,      // followed by the file name
    CannotCreateFile = 10002, // followed by the file name
    TooManyRowsForXls = 10003,
    WriteFailed = 10004, // followed by the system's text
    ExportCancelled = 10005,
    ExportProgress = 10006,
    CancelExport = 10007,
    Chart = 10008,
    ChartBars = 10009,
    ChartLines = 10010,
    NoChart = 10011,
    ChartNotSaved = 10012, // followed by the file name
    // An action that failed because the connection to the database server was lost, followed
    // by the reason, then Reconnected or Reconnecting.
    ConnectionLost = 10013,
    Reconnected = 10014,
    Reconnecting = 10015,
    DatabaseUnavailable = 10016, // followed by the reason
};

const TMsgInfo* table();
int count();

} // namespace ReportsMessages
