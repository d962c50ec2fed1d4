#include "lists/MTreeControl.h"

template class MTreeControlT<MTreeControlItem>;
