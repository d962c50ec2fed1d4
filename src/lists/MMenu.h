#pragma once
// Every menu of the program: the pop-up menu over MMenuItem records.

#include "lists/MMenuT.h"

class MMenu : public MMenuT<MList<MMenuItem, 2>> {
 public:
  // A hidden menu window owned by the owner's window (null: none).
  MMenu(MControl* owner, const MString& id) : MMenuT(owner, id) {}
};
