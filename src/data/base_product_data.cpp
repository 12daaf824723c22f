/*
 * Names the two shop textures for reflection; pricing and buying are left to the concrete
 * products.
 */
#include "src/data/base_product_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void BaseProductData::Describe(Fields<BaseProductData>& f) {
    f("iconTexture", &BaseProductData::iconTexture);
    f("previewTexture", &BaseProductData::previewTexture);
}

ARENA_REGISTER(BaseProductData)

}  // namespace arena
