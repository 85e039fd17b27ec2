// The fixed fields of a rollback instance record, in record order, visited by name and type so
// that the writer, the reader and the comparer share one list.
#pragma once

#include <cstdint>

#include "engine/core/instance.h"
#include "engine/object/instance_state.h"

namespace rollback_fields {

// Rows 2 to 32 of the record: object and sprite, sequence, image, mask, depth, position,
// motion and the bounding box (written left, right, top, bottom). v(name, field&) is called
// with an int32_t&, a uint32_t& or a float&.
template <typename V>
void VisitMain(CInstance* inst, V&& v)
{
    v("i_objectindex", inst->m_object_index);
    v("i_spriteindex", inst->m_sprite_index);
    v("i_sequencePos", inst->m_sequence_time);
    v("i_lastSequencePos", inst->m_last_sequence_time);
    v("i_sequenceDir", inst->m_sequence_dir);
    v("i_imageindex", inst->m_image_index);
    v("i_imagespeed", inst->m_image_speed);
    v("i_imagescalex", inst->m_image_xscale);
    v("i_imagescaley", inst->m_image_yscale);
    v("i_imageangle", inst->m_image_angle);
    v("i_imagealpha", inst->m_image_alpha);
    v("i_imageblend", inst->m_image_blend);
    v("i_maskindex", inst->m_mask_index);
    v("i_depth", inst->m_depth);
    v("i_x", inst->m_x);
    v("i_y", inst->m_y);
    v("i_xstart", inst->m_xstart);
    v("i_ystart", inst->m_ystart);
    v("i_xprevious", inst->m_xprevious);
    v("i_yprevious", inst->m_yprevious);
    v("i_direction", inst->m_direction);
    v("i_speed", inst->m_speed);
    v("i_friction", inst->m_friction);
    v("i_gravitydir", inst->m_gravity_direction);
    v("i_gravity", inst->m_gravity);
    v("i_hspeed", inst->m_hspeed);
    v("i_vspeed", inst->m_vspeed);
    v("i_bbox.left", inst->m_bbox[0]);
    v("i_bbox.right", inst->m_bbox[2]);
    v("i_bbox.top", inst->m_bbox[1]);
    v("i_bbox.bottom", inst->m_bbox[3]);
}

// Rows 36 to 48: the path and timeline record.
template <typename V>
void VisitPath(PathRecord& p, V&& v)
{
    v("pPath->i_pathindex", p.path_index);
    v("pPath->i_pathposition", p.path_position);
    v("pPath->i_pathpositionprevious", p.path_position_previous);
    v("pPath->i_pathspeed", p.path_speed);
    v("pPath->i_pathscale", p.path_scale);
    v("pPath->i_pathorientation", p.path_orientation);
    v("pPath->i_pathend", p.path_end_action);
    v("pPath->i_pathxstart", p.path_start_x);
    v("pPath->i_pathystart", p.path_start_y);
    v("pPath->i_timelineindex", p.timeline_index);
    v("pPath->i_timelineprevposition", p.timeline_prev_position);
    v("pPath->i_timelineposition", p.timeline_position);
    v("pPath->i_timelinespeed", p.timeline_speed);
}

}  // namespace rollback_fields
