#include "lists/MComboEditMenu.h"

MComboEditMenuItem::MComboEditMenuItem(const MString& text_)
    : MMenuItem(MContentRef::FromText(text_, 24), 0), text(text_) {}

template class MMenuT<MList<MComboEditMenuItem, 2>>;
