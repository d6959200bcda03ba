#include "UserLevel.h"

bool TagFollowsUserLevel(quint32 tag)
{
    return (tag & ulAdministrator) != 0;
}

bool UserLevelShows(quint32 userLevel, quint32 tag)
{
    return (userLevel & tag) != 0;
}

bool UserLevelMakesReadOnly(quint32 userLevel, quint32 tag)
{
    return (userLevel & ulAdministrator) == 0 && (tag & (ulFullView | ulOperatorView)) != 0 &&
           (tag & (ulFullEdit | ulOperatorEdit)) == 0;
}
