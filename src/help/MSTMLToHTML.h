#pragma once
// Help texts in the rich-text mark-up turned into HTML for the written
// documentation: a fixed list of textual replacements (named tags become
// spans of their class, paragraphs line breaks, levels headings). Not a
// parser: everything else passes through unchanged, and a converted text
// converts to itself.

#include "foundation/MString.h"

// Rewrites the text in place.
void ConvertSTMLToHTML(MString& text);
