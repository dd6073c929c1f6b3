// Stand-ins for the factories of classes that are not built yet: each gives
// no object, so their chunks are skipped. A class that lands defines its
// factory beside itself (kr_make_and_read<KrShape>, say) and drops its line here.

#include "kr_base.h"

ClassItem* kr_factory_part_list(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_shape(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_cell_anim_part(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_detail_part(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_bsp_part(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_mesh(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_bitmap_frame_part(StreamIO&, void*) { return nullptr; }
ClassItem* kr_factory_null_part(StreamIO&, void*) { return nullptr; }
