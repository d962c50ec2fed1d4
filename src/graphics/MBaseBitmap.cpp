/*
 * Gives the image base its virtual destructor, defined out of line.
 */
#include "graphics/MBaseBitmap.h"

MBaseBitmap::~MBaseBitmap() = default;
