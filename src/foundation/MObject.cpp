/*
 * Defines the root class's virtual destructor outside the class body.
 */
#include "foundation/MObject.h"

MObject::~MObject() = default;
