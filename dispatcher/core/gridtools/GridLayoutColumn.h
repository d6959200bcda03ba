#pragma once

#include <QString>

// One column of a saved grid layout: the field it shows, its title, width and visibility.
// A layout is a list of them in the order the grid shows them.
struct GridLayoutColumn
{
    QString field;
    QString title;
    int width = 0;
    bool visible = true;

    bool operator==(const GridLayoutColumn&) const = default;
};
