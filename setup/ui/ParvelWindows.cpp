/*
 * Gives the main window pointers to the five windows it opens.
 */
#include "ParvelWindows.h"

ParvelWindows::ParvelWindows()
{
    form3.setWindows({&form1, &form2, &form4, &form5, &form6});
}
