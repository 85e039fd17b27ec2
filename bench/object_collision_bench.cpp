// Frames of moving instances that each ask place_meeting and collision_rectangle once, through
// the collision tree, from 1,000 to 10,000 instances at a constant density; a list walk of the
// same questions shows the quadratic cost the tree avoids.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/object/bounding_box.h"
#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/sprite_shapes.h"

namespace {

// One sprite: a 16 x 16 box with its origin in the middle.
class BenchSprites : public ISpriteShapes {
public:
    bool shape(int32_t sprite, SpriteShape* out) override
    {
        if (sprite != 0) return false;
        out->frames = 1;
        out->left = 0, out->top = 0, out->right = 15, out->bottom = 15;
        out->origin_x = 8, out->origin_y = 8;
        out->collision_kind = 0;
        return true;
    }
};

struct World {
    BenchSprites sprites;
    RoomStandIn* room = nullptr;
    std::vector<CInstance*> instances;
    std::vector<float> vx, vy;
    float size = 0;
    std::mt19937 rng{42};

    explicit World(int n)
    {
        Thread_MarkMain();
        GC_Init();
        GC().enabled = false;
        Object_InitTable();
        Object_InstallInstanceHooks();
        CollisionTree_Shutdown();
        CollisionTree_Install();
        Object_SetSpriteShapes(&sprites);
        auto* def = new ObjectDef(0);
        def->m_sprite = 0;
        Object_Insert(def);
        Object_SetInternalIndex(1);
        // About one instance per 40 x 40 cell, whatever the count.
        size = std::sqrt(float(n)) * 40.0f;
        room = new RoomStandIn(int32_t(size), int32_t(size));
        Room_SetCurrent(room);
        std::uniform_real_distribution<float> pos(0.0f, size), speed(-2.0f, 2.0f);
        for (int i = 0; i < n; ++i) {
            CInstance* inst = room->CreateInstance(pos(rng), pos(rng), 0);
            CollisionTree_AddInstance(inst);
            instances.push_back(inst);
            vx.push_back(speed(rng));
            vy.push_back(speed(rng));
        }
    }
    ~World()
    {
        delete room;
        Room_SetCurrent(nullptr);
        CollisionTree_Shutdown();
        Object_FreeAll();
        Object_SetSpriteShapes(nullptr);
    }
    void move()
    {
        for (size_t i = 0; i < instances.size(); ++i) {
            CInstance* inst = instances[i];
            float x = inst->m_x + vx[i], y = inst->m_y + vy[i];
            if (x < 0 || x > size) vx[i] = -vx[i];
            if (y < 0 || y > size) vy[i] = -vy[i];
            Instance_SetPosition(inst, x, y);
        }
    }
};

void BM_TreeFrame(benchmark::State& state)
{
    World world(int(state.range(0)));
    int64_t hits = 0;
    for (auto _ : state) {
        world.move();
        for (size_t i = 0; i < world.instances.size(); ++i) {
            CInstance* inst = world.instances[i];
            float x = inst->m_x, y = inst->m_y;
            hits += Instance_PlaceMeeting(inst, 0, x + world.vx[i], y + world.vy[i]) ? 1 : 0;
            hits += Command_CollisionRectangle(inst, x - 24, y - 24, x + 24, y + 24, 0, false, true, nullptr) != nullptr;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeFrame)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The same questions answered by walking every instance with the shape tests.
void BM_ListWalkFrame(benchmark::State& state)
{
    World world(int(state.range(0)));
    int64_t hits = 0;
    for (auto _ : state) {
        world.move();
        for (size_t i = 0; i < world.instances.size(); ++i) {
            CInstance* inst = world.instances[i];
            float x = inst->m_x, y = inst->m_y;
            for (CInstance* other : world.instances) {
                if (other == inst) continue;
                if (Instance_CollisionRectangle(other, x - 24, y - 24, x + 24, y + 24, false)) {
                    ++hits;
                    break;
                }
            }
            for (CInstance* other : world.instances) {
                if (Instance_InstancesCollide(inst, other, true)) {
                    ++hits;
                    break;
                }
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListWalkFrame)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNSquared);

} // namespace

BENCHMARK_MAIN();
