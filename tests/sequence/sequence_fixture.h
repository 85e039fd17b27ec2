// Shared helpers of the sequence tests: the curve fixture with the sequence rows supplied and
// registered, fresh sequence and track tables, and stores, keyframes and keys made in code.
#pragma once

#include <vector>

#include "engine/script/builtin_registry.h"
#include "engine/sequence/builtins_sequence.h"
#include "engine/sequence/keyframe_store.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_track.h"
#include "tests/sequence/curve_fixture.h"

namespace seqtest {

using builtintest::Val;

class SequenceTest : public curvetest::CurveTest {
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        SequenceManager::FreeAll();
        Track_ResetIds();
        // The resource rows again, now with the sequence rows supplied too.
        Builtin_FreeTable();
        Sequence_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Resource);
    }
    void TearDown() override
    {
        SequenceManager::FreeAll();
        Track_ResetIds();
        CurveTest::TearDown();
    }

    // A keyframe of a store's kind at frame, with keys on the given channels (keys made by the
    // caller or new defaults when keys is empty).
    static bool AddKeyframe(CKeyFrameStore* store, float frame, float length, bool stretch = false,
                            std::vector<CTrackKeyBase*> keys = {})
    {
        if (keys.empty()) keys.push_back(TrackKey_Create(store->m_key_kind));
        ChannelMap map = ChannelMap_Create();
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i]->m_channel < 0) keys[i]->m_channel = int32_t(i);
            map.Insert(keys[i]->m_channel, keys[i]);
        }
        return store->AddKeyframe(frame, length, stretch, false, map);
    }
    static std::vector<float> Frames(const CKeyFrameStore* store)
    {
        std::vector<float> out;
        for (const Keyframe* k : store->m_keys) out.push_back(k->m_frame);
        return out;
    }
    static CRealTrackKey* RealKey(float value, int32_t channel = 0)
    {
        auto* key = new CRealTrackKey();
        key->m_value = value;
        key->m_channel = channel;
        return key;
    }
};

}  // namespace seqtest
