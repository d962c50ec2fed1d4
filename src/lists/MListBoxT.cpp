#include "lists/MListBoxT.h"

template class MListBoxT<MList<MListBoxItem, 2>>;
template class MListBoxT<MList<MStringListBoxItem, 2>>;
