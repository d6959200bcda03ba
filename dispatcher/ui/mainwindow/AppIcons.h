#pragma once

#include <QIcon>

// The window's image list: picture 0 is the quiet icon, picture 1 the alarm icon.
namespace AppIcons {
QIcon picture(int index);
}
