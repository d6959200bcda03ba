#include "ComponentTag.h"

#include <QObject>
#include <QVariant>

quint32 ComponentTag(const QObject* component)
{
    if (!component)
        return 0;
    // Through a 64-bit integer so that an unsigned spelling (2684354560) reads like -1610612736.
    return static_cast<quint32>(component->property("tag").toLongLong());
}
