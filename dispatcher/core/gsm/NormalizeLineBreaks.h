#pragma once

#include <QString>
#include <QStringView>

// Drops leading CR and LF characters and turns every run of CR and LF characters into one CR, so
// that blank lines disappear and a CR LF pair split between two reads still gives one break.
QString NormalizeLineBreaks(QStringView text);

// Appends text to an already normalised text as if the whole were normalised again; lets a long
// reception grow chunk by chunk without normalising everything each time.
void AppendNormalized(QString& normalized, QStringView text);
