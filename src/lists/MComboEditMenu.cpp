#include "lists/MComboEditMenu.h"

#include "graphics/MTextLayout.h"

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MComboEditMenuItem::MComboEditMenuItem(const MString& text_)
    : MMenuItem(MContentRef::FromText(text_, kTextFlags), 0), text(text_) {}

template class MMenuT<MList<MComboEditMenuItem, 2>>;
