// The button bar's rising spark (see rising_spark.h).
#include "game/objects/rising_spark.h"

#include "knl_assets.h"

using namespace knl;

namespace {

Var direction{"direction"}, sprite_index{"sprite_index"}, image_blend{"image_blend"}, moveSpd{"moveSpd"};
Var image_xscale{"image_xscale"}, image_yscale{"image_yscale"}, scaleRate{"scaleRate"};

Fn instance_create_layer{"instance_create_layer"}, choose{"choose"};

} // namespace

namespace game {

void RisingSpark(const Value& x, const Value& y)
{
    const Value spark = instance_create_layer(x, y, "Instances", knl_asset::object::oHitSparkHeart);
    spark[direction] = 90;
    spark[sprite_index] = knl_asset::sprite::sSpark;
    spark[image_blend] = c_white;
    spark[moveSpd] = choose(2, 2.5);
    spark[image_xscale] = choose(2, 3);
    spark[image_yscale] = Value(spark[image_xscale]);
    spark[scaleRate] = choose(0.12, 0.06);
}

} // namespace game
