#pragma once

#include <QtGlobal>

class QObject;

// A component's Tag is the dynamic int property "tag" set in its .ui file:
//   <property name="tag" stdset="0"><number>-1610612735</number></property>
// Values with bit 31 set are written as negative ints (0xA0000001 is -1610612735).

// Bit 0: TranslateForm translates the component; untagged ones keep their design texts.
constexpr quint32 tagTranslated = 0x00000001u;

// The 32 bits of the component's tag; 0 when it has none.
quint32 ComponentTag(const QObject* component);
