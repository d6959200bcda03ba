#pragma once

#include "ParvelLink.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm4.h"
#include "TForm5.h"
#include "TForm6.h"

// The program's link state and its six windows, created in the program's order: main window,
// terminal, firmware, board choice, recorder, parameters. The program and the tests start
// Parvel through this.
struct ParvelWindows
{
    ParvelWindows();

    ParvelLink link;
    TForm3 form3{link};
    TForm1 form1{link, &form3};
    TForm2 form2{link, &form3};
    TForm4 form4{link, &form3};
    TForm5 form5{link, &form3};
    TForm6 form6{link, &form3};
};
