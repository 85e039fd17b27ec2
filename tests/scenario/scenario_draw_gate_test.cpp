// The draw gate's vertex buffers: while it is shut, vertices written into a mapped range stay in
// the gate's copy of the buffer and reach the device, as an update of the written bytes, just
// before the next draw the gate lets through (or before the device maps or writes that buffer
// itself), so a drawn frame reads what the game wrote whatever the gate did meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"
#include "tests/gfx/recording_device.h"
#include "tests/support/scenario/scenario_draw_gate.h"

namespace {

using namespace platform::gpu;

// A null device that maps vertex buffers into storage of its own, as a driver does, and notes
// what each draw would read from the buffer bound then.
class MappingDevice final : public gfx_test::RecordingDevice {
public:
    using RecordingDevice::Release;

    std::map<uint32_t, std::vector<uint8_t>> storage;  // by buffer index
    std::vector<std::vector<uint8_t>> drawn;           // the bound buffer's bytes at each draw
    int maps = 0, updates = 0;

    BufferHandle CreateBuffer(BufferKind k, uint32_t size, const void* data) override
    {
        const BufferHandle h = RecordingDevice::CreateBuffer(k, size, data);
        if (k == BufferKind::Vertex) storage[h.index].assign(size, 0);
        return h;
    }
    void UpdateBuffer(BufferHandle h, uint32_t off, const void* data, uint32_t size) override
    {
        ++updates;
        std::vector<uint8_t>& bytes = storage[h.index];
        if (off <= bytes.size() && size <= bytes.size() - off) std::memcpy(bytes.data() + off, data, size);
    }
    uint8_t* MapBuffer(BufferHandle h, uint32_t off, uint32_t size) override
    {
        const auto it = storage.find(h.index);
        if (it == storage.end() || size == 0 || off > it->second.size() || size > it->second.size() - off) return nullptr;
        ++maps;
        return it->second.data() + off;
    }
    void UnmapBuffer(BufferHandle, uint32_t) override {}
    void Release(BufferHandle h) override
    {
        storage.erase(h.index);
        RecordingDevice::Release(h);
    }
    void BindVertexBuffer(BufferHandle h) override { m_bound = h; }
    void Draw(Primitive, int, int) override { drawn.push_back(storage[m_bound.index]); }
    void DrawIndexed(Primitive, BufferHandle, int, int, int) override { drawn.push_back(storage[m_bound.index]); }

private:
    BufferHandle m_bound;
};

struct Gated {
    bool drawing = true;
    MappingDevice* device = nullptr;
    std::unique_ptr<IDevice> gate;
    Gated()
    {
        auto inner = std::make_unique<MappingDevice>();
        device = inner.get();
        gate = scenario::GateDrawing(std::move(inner), &drawing);
    }
};

void Write(IDevice& d, BufferHandle b, uint32_t offset, const std::vector<uint8_t>& bytes)
{
    uint8_t* p = d.MapBuffer(b, offset, uint32_t(bytes.size()));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, bytes.data(), bytes.size());
    d.UnmapBuffer(b, uint32_t(bytes.size()));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

TEST(ScenarioDrawGate, VerticesWrittenWhileShutReachTheDeviceBeforeTheNextDrawLetThrough)
{
    Gated g;
    const BufferHandle b = g.gate->CreateBuffer(BufferKind::Vertex, 8, nullptr);
    Write(*g.gate, b, 0, Bytes({1, 1, 1, 1}));  // the device maps it first
    EXPECT_EQ(g.device->maps, 1);

    g.drawing = false;
    Write(*g.gate, b, 2, Bytes({7, 8}));
    Write(*g.gate, b, 6, Bytes({9}));
    g.gate->BindVertexBuffer(b);
    g.gate->Draw(Primitive::TriangleList, 0, 3);
    EXPECT_EQ(g.device->maps, 1) << "mapped on the device while shut";
    EXPECT_EQ(g.device->storage[b.index], Bytes({1, 1, 1, 1, 0, 0, 0, 0})) << "handed on while shut";
    EXPECT_TRUE(g.device->drawn.empty());

    g.drawing = true;
    g.gate->Draw(Primitive::TriangleList, 0, 3);
    ASSERT_EQ(g.device->drawn.size(), 1u);
    EXPECT_EQ(g.device->drawn[0], Bytes({1, 1, 7, 8, 0, 0, 9, 0}));
    EXPECT_EQ(g.device->updates, 1) << "the written span goes over in one update";
    g.gate->Draw(Primitive::TriangleList, 0, 3);
    EXPECT_EQ(g.device->updates, 1) << "handed on once";
}

TEST(ScenarioDrawGate, VerticesWrittenWhileShutGoBeforeTheDevicesOwnWritesToTheBuffer)
{
    for (const bool map_after : {true, false}) {
        SCOPED_TRACE(map_after ? "a map on the device" : "an update on the device");
        Gated g;
        const BufferHandle b = g.gate->CreateBuffer(BufferKind::Vertex, 4, nullptr);
        Write(*g.gate, b, 0, Bytes({1, 1, 1, 1}));
        g.drawing = false;
        Write(*g.gate, b, 0, Bytes({5, 5, 5, 5}));
        g.drawing = true;
        if (map_after) Write(*g.gate, b, 2, Bytes({6, 6}));
        else g.gate->UpdateBuffer(b, 2, Bytes({6, 6}).data(), 2);
        EXPECT_EQ(g.device->storage[b.index], Bytes({5, 5, 6, 6}));
    }
}

TEST(ScenarioDrawGate, ShutGateRefusesTheMapsTheDeviceRefuses)
{
    Gated g;
    const BufferHandle b = g.gate->CreateBuffer(BufferKind::Vertex, 8, nullptr);
    const BufferHandle never = g.gate->CreateBuffer(BufferKind::Vertex, 8, nullptr);
    const BufferHandle index = g.gate->CreateBuffer(BufferKind::Index, 8, nullptr);
    Write(*g.gate, b, 0, Bytes({1}));
    g.drawing = false;
    EXPECT_EQ(g.gate->MapBuffer(b, 0, 0), nullptr);
    EXPECT_EQ(g.gate->MapBuffer(b, 4, 5), nullptr);
    EXPECT_EQ(g.gate->MapBuffer(b, 9, 1), nullptr);
    EXPECT_EQ(g.gate->MapBuffer(index, 0, 4), nullptr);
    EXPECT_NE(g.gate->MapBuffer(b, 4, 4), nullptr);
    g.gate->UnmapBuffer(b, 0);
    // A buffer the device has not mapped yet is mapped there, shut or not.
    Write(*g.gate, never, 0, Bytes({3}));
    EXPECT_EQ(g.device->maps, 2);
    EXPECT_EQ(g.device->storage[never.index][0], 3);
}

TEST(ScenarioDrawGate, ReleasedBufferLeavesNothingToHandOn)
{
    Gated g;
    const BufferHandle b = g.gate->CreateBuffer(BufferKind::Vertex, 4, nullptr);
    Write(*g.gate, b, 0, Bytes({1, 1, 1, 1}));
    g.drawing = false;
    Write(*g.gate, b, 0, Bytes({2, 2}));
    g.gate->Release(b);
    g.drawing = true;
    g.gate->Draw(Primitive::TriangleList, 0, 3);
    EXPECT_EQ(g.device->updates, 0);
}

}  // namespace
