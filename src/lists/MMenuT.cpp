/*
 * Instantiates the menu template once, matching the header's extern declaration.
 */
#include "lists/MMenuT.h"

template class MMenuT<MList<MMenuItem, 2>>;
