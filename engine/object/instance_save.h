// The instance record of saved games: identity, flags, object, image, position, motion, box,
// alarms, the path and timeline record, the layer and every instance variable.
#pragma once

class CInstance;
class IBuffer;

void Instance_Serialise(CInstance* inst, IBuffer* buffer);
// A new instance from a record; with link it joins its object's instance lists (unless the
// record says it is deactivated). Null when the record is cut short or damaged.
CInstance* Instance_Deserialise(IBuffer* buffer, bool link);
// Reads a record without making anything: false when it is cut short or damaged (an object
// that does not exist, a variable count the bytes left cannot hold, a bad value).
bool Instance_CheckRecord(IBuffer* buffer);
