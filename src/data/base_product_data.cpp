/*
 * Invokes ARENA_REGISTER for BaseProductData, leaving pricing and buying to concrete products.
 */
#include "src/data/base_product_data.h"

namespace arena {

ARENA_REGISTER(BaseProductData)

}  // namespace arena
