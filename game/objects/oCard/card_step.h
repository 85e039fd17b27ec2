// The card step's stages, shared between the step frame (step.cpp, which runs them in their
// fixed order) and the files of the stage groups that hold their rules.
#pragma once

namespace knl {
class Frame;
}

namespace card_step {

// What one run of the step carries from stage to stage: whether the crafting gate let the
// crafting stage through this frame.
struct Run {
    bool crafting = false;
};

// Per-frame upkeep the frame itself spells out.
void lift_timers(knl::Frame& f, Run& run);
void stack_spacing(knl::Frame& f, Run& run);
void slot_collapse_upkeep(knl::Frame& f, Run& run);
void timer_bar_position(knl::Frame& f, Run& run);
void scale_easing(knl::Frame& f, Run& run);

// The crafting gate: decides whether the crafting stage runs.
void crafting_gate(knl::Frame& f, Run& run);

// The flip, wiggle and settling of a card's image, and the red warning's spin.
void flip_and_wiggle(knl::Frame& f, Run& run);
void warning_spin(knl::Frame& f, Run& run);

// The damage pulse of a hit card, and the text caches the draw event draws from.
void damage_pulse(knl::Frame& f, Run& run);
void text_caches(knl::Frame& f, Run& run);

// The last stage: frees the card's two lists once its Destroy event asked for it.
void list_cleanup(knl::Frame& f, Run& run);

// Whether the card with this id is running its own step now (a card that destroys itself keeps
// its lists until the step's last stage).
bool stepping(double card_id);

} // namespace card_step
