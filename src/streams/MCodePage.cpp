#include "streams/MCodePage.h"

namespace MEncoding {

namespace {
// Regenerate with gen_code_pages.py.
const CodePage kCodePages[kCodePageCount] = {
#include "streams/MCodePageTables.inc"
};
}  // namespace

const CodePage* GetCodePages() { return kCodePages; }

}  // namespace MEncoding
