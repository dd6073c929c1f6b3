// The library's stored classes. Ten are live; the 25 retired ids still have
// rows so old files that hold such chunks load with those pieces missing.

#include "kr_base.h"

namespace {

// Reads nothing, so the stream is left where it stood and the caller gets null in place of an
// object.
ClassItem* retired_factory(StreamIO&, void*) { return nullptr; }

constexpr std::uint32_t id(std::uint32_t number) { return class_id(KR_CLASS_GROUP, number); }

constexpr ClassRow retired(std::uint32_t number) { return {id(number), &retired_factory, "KrObsolete"}; }

// The bound is fixed by KR_CLASS_ROWS: one row too many fails to compile, but one too few would
// leave a zeroed row with a null factory at the end. Change the constant together with the rows,
// now 10 live, 23 retired by number and 2 retired with names of their own.
const ClassRow class_table[KR_CLASS_ROWS] = {
    {id(60), &kr_factory_part_list, "KrPartList"},
    {id(100), &kr_factory_shape, "KrShape"},
    {id(81), &kr_factory_cell_anim_part, "KrCellAnimPart"},
    {id(90), &kr_factory_detail_part, "KrDetailPart"},
    {id(70), &kr_factory_bsp_part, "KrBSPPart"},
    {id(30), &kr_factory_material_list, "KrMaterialList"},
    {id(31), &kr_factory_material, "KrMaterial"},
    {id(40), &kr_factory_mesh, "KrMesh"},
    {id(110), &kr_factory_bitmap_frame_part, "KrBitmapFramePart"},
    {id(120), &kr_factory_null_part, "KrNullPart"},
    retired(1), retired(2), retired(3), retired(4), retired(5), retired(6), retired(7), retired(8),
    retired(9), retired(10), retired(11), retired(12), retired(13), retired(14), retired(15),
    retired(16), retired(17), retired(18), retired(19), retired(20), retired(21), retired(22),
    retired(23),
    {id(50), &retired_factory, "KrObsoleteBitmapPart"},
    {id(80), &retired_factory, "KrObsoleteCellAnimPart"},
};

}  // namespace

void kr_register_classes() { (void)class_register_table(class_table, KR_CLASS_ROWS); }

// The table has no end marker, so callers count KR_CLASS_ROWS rows.
const ClassRow* kr_class_table() { return class_table; }
