#include "fixture_text_check.h"

#include "ControlProperty.h"
#include "NameValueList.h"

bool CheckReportTexts(const QByteArray& input)
{
    const QString text = QString::fromUtf8(input);
    const NameValueList lines = NameValueList::parse(text);
    NameValueList built;
    for (const NameValueList::Entry& line : lines.entries()) {
        if (line.name.contains(QLatin1Char('\r')) || line.name.contains(QLatin1Char('\n')))
            return false; // a line end inside a name: the split went wrong
        const ControlProperty::Target target = ControlProperty::splitName(line.name);
        if (target.component.contains(QLatin1Char('.')))
            return false;
        ControlProperty::parseAlign(line.value);
        ControlProperty::parseAnchors(line.value);
        ControlProperty::parseTextAlignment(line.value);
        ControlProperty::parseDayNumber(line.value);
        ControlProperty::parseItems(line.value);
        ControlProperty::resolveCaption(line.value);
        // The builder gets names as controls have them: without "=".
        if (!line.name.contains(QLatin1Char('=')))
            built.set(line.name, line.value);
    }
    // Built text read back gives the same names and values, each name once.
    const NameValueList reread = NameValueList::parse(built.text());
    if (reread.entries().size() != built.entries().size())
        return false;
    for (std::size_t i = 0; i < built.entries().size(); ++i) {
        if (reread.entries()[i].name != built.entries()[i].name ||
            reread.entries()[i].value != built.entries()[i].value)
            return false;
    }
    return true;
}
