#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Lines of "Name=Value", the form of both texts that cross the plug-in interface: the
// visible-controls text (the plug-in writes it, the viewer applies its lines in order) and the
// parameter text (the viewer collects it, the plug-in reads values by name).
//
// Lines end with CR LF, a lone CR or a lone LF; the last line may lack its end. A line is split at
// its first "="; a line without "=" and a blank line are no entries. Names are compared without
// regard to letter case.
class NameValueList
{
public:
    struct Entry
    {
        QString name;
        QString value;
    };

    NameValueList() = default;
    static NameValueList parse(const QString& text);
    static QStringList splitLines(const QString& text);

    const std::vector<Entry>& entries() const { return entries_; }
    bool contains(const QString& name) const;
    // The value of the first entry of that name; empty when there is none.
    QString value(const QString& name) const;

    // Setting a name again replaces its entry in place; setting the empty value removes it.
    void set(const QString& name, const QString& value);

    // The entries as lines, each ended by CR LF.
    QString text() const;
    QByteArray utf8() const { return text().toUtf8(); }

private:
    int indexOf(const QString& name) const;

    std::vector<Entry> entries_;
};
