/*
 * Sends new and delete of single attributes to one pool built for the size of MAttribute; arrays
 * bypass it.
 */
#include "streams/xml/MAttribute.h"

#include "streams/xml/MXMLBlocks.h"

namespace {

// The attributes' pool.
constinit MXMLBlocks attributeBlocks(sizeof(MAttribute));
constinit MXMLBlocksDrainer attributeBlocksDrainer(attributeBlocks);

}  // namespace

void* MAttribute::operator new(size_t size) { return attributeBlocks.Take(size); }

void MAttribute::operator delete(void* block, size_t size) noexcept { attributeBlocks.Give(block, size); }
