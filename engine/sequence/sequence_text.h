// Text tracks of sequence elements: the active key's text laid out in the node's frame and
// drawn with its spacing and effects; wrapped text that overflows its frame is clipped to it
// through the stencil buffer.
#pragma once

class CSequenceBaseTrack;
class TrackEvalNode;
struct CSequence;
struct CLayerSequenceElement;

void Sequence_DrawTextTrack(CLayerSequenceElement* element, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                            CSequence* sequence);
