/*
 * Empties the recorded tags, then releases the name, on destruction.
 */
#include "richtext/MAttributeSet.h"

MAttributeSet::~MAttributeSet() {
  tags.Clear();
  name.Release();
}
