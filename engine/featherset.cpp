#include "engine/featherset.h"

#include "headdata/feathermask.h"

namespace engine {

void FeatherMaskSet::Free() {
    RowStore1.clear();
    RowStore2.clear();
    RowStore3.clear();
    HalfMaskA.clear();
    HalfMaskB.clear();
    CwcMask1.clear();
    CwcMask2.clear();
    CwcMask3.clear();
    CwcMask4.clear();
    MaskA = nullptr;
    MaskB = nullptr;
    DestroyFeatherMaskBuilder();
    ZoneRows = 0;
    ZoneRowBytes = 0;
    BuiltKind = 0;
    HasRowStores = 0;
}

} // namespace engine
