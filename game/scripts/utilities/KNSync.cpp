// Script file KNSync: acting in time with a playing music track. A sync record holds the length
// of every common note value at a tempo; the checks compare the track position with the beat
// grid within one frame; a pattern record walks a rhythm one note at a time.
#include "engine/script/builtin_variables.h"
#include "engine/script/knl/knl.h"
#include "engine/script/variable_access.h"

using namespace knl;

namespace {

Var v_SyncInit{"SyncInit"};
Var v_SyncCheck{"SyncCheck"};
Var v_SyncCheckTime{"SyncCheckTime"};
Var v_SyncPatternCreate{"SyncPatternCreate"};
Var v_SyncPatternCheck{"SyncPatternCheck"};
Var v_SyncPatternReset{"SyncPatternReset"};
Var bpm{"bpm"};
Var margin{"margin"};
Var delay{"delay"};
Var noteValues{"noteValues"};
Var position{"position"};
Var patternTimes{"patternTimes"};
Var pattern{"pattern"};
Var size{"size"};

Fn SyncInit{"SyncInit"};
Fn SyncCheck{"SyncCheck"};
Fn SyncCheckTime{"SyncCheckTime"};
Fn SyncPatternCreate{"SyncPatternCreate"};
Fn SyncPatternCheck{"SyncPatternCheck"};
Fn SyncPatternReset{"SyncPatternReset"};
Fn game_get_speed{"game_get_speed"};
Fn audio_sound_get_track_position{"audio_sound_get_track_position"};
Fn array_create{"array_create"};
Fn array_length{"array_length"};

namespace builtin {
Fn floor{"floor"};
}

// record.name as the scripts read their records' fields: a record without the field is the
// runtime's read error, not undefined.
Value field(const Value& record, const Var& name)
{
    RValue out;
    value_from_undefined(&out);
    Variable_GetFromTargetChecked(record.raw(), name.id(), k_NoArrayIndex, &out);
    return Value::Adopt(out);
}

} // namespace

// function SyncInit(_bpm, _delay) {
//     var b = 60 / _bpm, t = b * (2 / 3);
//     return { bpm: _bpm, margin: (1000 / game_get_speed(gamespeed_fps)) / 1000,
//              delay: is_undefined(_delay) ? 0 : _delay,
//              noteValues: [b * 4, b * 2, b, b / 2, b / 4, b / 8, b / 16,
//                           t * 4, t * 2, t, t / 2, t / 4, t / 8, t / 16] };
// }
KNL_SCRIPT(SyncInit)
{
    Value tempo = f.arg(0);
    Value b = Value(60) / tempo;
    Value t = b * 0.6666666666666666;
    Value frame_margin = (Value(1000) / game_get_speed(gamespeed_fps)) / 1000;
    Value start_delay = f.arg(1).is_undefined() ? Value(0) : f.arg(1);
    Value notes = Array({b * 4, b * 2, b, b / 2, b / 4, b / 8, b / 16, t * 4, t * 2, t, t / 2, t / 4, t / 8, t / 16});
    return f.ret(Struct({{bpm, tempo}, {margin, frame_margin}, {delay, start_delay}, {noteValues, notes}}));
}

// function SyncCheck(sync, snd, note) {
//     var pos = audio_sound_get_track_position(snd) - sync.delay;
//     if (pos < 0) return false;
//     var n = sync.noteValues[note];
//     var beat = floor(pos / n) * n;
//     if (beat >= pos - sync.margin && beat <= pos + sync.margin) return true;
//     if (beat + n <= pos + sync.margin && beat + n >= pos - sync.margin) return true;
//     return false;
// }
KNL_SCRIPT(SyncCheck)
{
    Value sync = f.arg(0);
    Value pos = audio_sound_get_track_position(f.arg(1)) - field(sync, delay);
    if (pos < 0) return f.ret(false);
    Value n = field(sync, noteValues)[f.arg(2)];
    Value beat = builtin::floor(pos / n) * n;
    Value m = field(sync, margin);
    if (beat >= pos - m && beat <= pos + m) return f.ret(true);
    if (beat + n <= pos + m && beat + n >= pos - m) return f.ret(true);
    return f.ret(false);
}

// function SyncCheckTime(sync, snd, time) {
//     var pos = audio_sound_get_track_position(snd);
//     return time >= pos - sync.margin && time <= pos + sync.margin;
// }
KNL_SCRIPT(SyncCheckTime)
{
    Value sync = f.arg(0);
    Value pos = audio_sound_get_track_position(f.arg(1));
    Value time = f.arg(2);
    return f.ret(time >= pos - field(sync, margin) && time <= pos + field(sync, margin));
}

// function SyncPatternCreate(sync, start, _pattern) {
//     var count = is_array(_pattern) ? array_length(_pattern) : 0;
//     var times = array_create(count);
//     for (var i = 0; i < count; i++)
//         times[i] = i == 0 ? start : times[i - 1] + sync.noteValues[_pattern[i - 1]];
//     return { position: 0, patternTimes: times, pattern: _pattern, size: count };
// }
KNL_SCRIPT(SyncPatternCreate)
{
    Value sync = f.arg(0);
    Value start = f.arg(1);
    Value notes = f.arg(2);
    Value count = notes.is_array() ? array_length(notes) : Value(0);
    Value times = array_create(count);
    const int32_t repeat = count.to_int();
    Value i = 0;
    for (int32_t k = 0; k < repeat; ++k, ++i) {
        if (i == 0) times[i] = start;
        else times[i] = times[i - 1] + field(sync, noteValues)[notes[i - 1]];
    }
    return f.ret(Struct({{position, 0}, {patternTimes, times}, {pattern, notes}, {size, count}}));
}

// function SyncPatternCheck(sync, snd, rec) {
//     if (rec.position >= rec.size) return false;
//     if (SyncCheckTime(sync, snd, rec.patternTimes[rec.position])) {
//         rec.position++;
//         if (rec.position >= rec.size) SyncPatternReset(rec);
//         return true;
//     }
//     return false;
// }
KNL_SCRIPT(SyncPatternCheck)
{
    Value rec = f.arg(2);
    if (!(field(rec, position) < field(rec, size))) return f.ret(false);
    Value t = field(rec, patternTimes)[field(rec, position)];
    if (SyncCheckTime(f.arg(0), f.arg(1), t).truthy()) {
        ++rec[position];
        if (field(rec, position) >= field(rec, size)) SyncPatternReset(rec);
        return f.ret(true);
    }
    return f.ret(false);
}

// function SyncPatternReset(rec) { rec.position = 0; }
KNL_SCRIPT(SyncPatternReset)
{
    Value rec = f.arg(0);
    rec[position] = 0;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(KNSync)
{
    global[v_SyncInit] = Bind(SyncInit.method(), f.self());
    global[v_SyncCheck] = Bind(SyncCheck.method(), f.self());
    global[v_SyncCheckTime] = Bind(SyncCheckTime.method(), f.self());
    global[v_SyncPatternCreate] = Bind(SyncPatternCreate.method(), f.self());
    global[v_SyncPatternCheck] = Bind(SyncPatternCheck.method(), f.self());
    global[v_SyncPatternReset] = Bind(SyncPatternReset.method(), f.self());
}
