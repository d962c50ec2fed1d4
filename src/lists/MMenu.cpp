#include "lists/MMenu.h"

MControl* AsControl(MMenu* menu) noexcept { return menu; }
