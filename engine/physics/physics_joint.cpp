// Joints between the bodies of two instances: the nine kinds made from engine units, the
// table of joint records by id, and the numbered values scripts read and write.
//
// The kit has no rope joint: a rope is a distance joint whose length may shrink to nothing
// and grow to its maximum, without a spring; its record keeps the rope kind. Springs are kept
// in hertz and damping ratio on the record and turned into the kit's stiffness and damping
// whenever they change.
#include <cfloat>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace {

int32_t g_joint_counter = 0;

void wake(CPhysicsObject* a, CPhysicsObject* b)
{
    if (a != nullptr && a->body != nullptr) a->body->SetAwake(true);
    if (b != nullptr && b->body != nullptr) b->body->SetAwake(true);
}

int32_t id_of(CPhysicsJoint* record) { return record != nullptr ? record->id : -1; }

}  // namespace

std::map<int32_t, CPhysicsJoint*>& Physics_JointTable()
{
    static std::map<int32_t, CPhysicsJoint*> table;
    return table;
}

CPhysicsJoint* CPhysicsJoint::Find(int32_t id)
{
    auto it = Physics_JointTable().find(id);
    return it != Physics_JointTable().end() ? it->second : nullptr;
}

CPhysicsJoint* CPhysicsJoint::FindByKitJoint(const b2Joint* joint)
{
    for (auto& [id, record] : Physics_JointTable())
        if (record->joint == joint) return record;
    return nullptr;
}

CPhysicsJoint* CPhysicsWorld::AddJoint(const b2JointDef& def, JointKind kind)
{
    auto* record = new CPhysicsJoint();
    record->world = this;
    record->joint = world->CreateJoint(&def);
    record->id = ++g_joint_counter;
    record->kind = kind;
    Physics_JointTable()[record->id] = record;
    return record;
}

void CPhysicsJoint::ApplySpring()
{
    b2Body* a = joint->GetBodyA();
    b2Body* b = joint->GetBodyB();
    float stiffness = 0, damping = 0;
    switch (kind) {
    case JointKind::Distance: {
        auto* d = static_cast<b2DistanceJoint*>(joint);
        if (frequency > 0) {
            b2LinearStiffness(stiffness, damping, frequency, damping_ratio, a, b);
            d->SetMaxLength(FLT_MAX);
            d->SetMinLength(0);
        } else {
            d->SetMaxLength(d->GetLength());
            d->SetMinLength(d->GetLength());
        }
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        break;
    }
    case JointKind::Wheel: {
        auto* w = static_cast<b2WheelJoint*>(joint);
        if (frequency > 0) b2LinearStiffness(stiffness, damping, frequency, damping_ratio, a, b);
        w->SetStiffness(stiffness);
        w->SetDamping(damping);
        break;
    }
    case JointKind::Weld: {
        auto* w = static_cast<b2WeldJoint*>(joint);
        if (frequency > 0) b2AngularStiffness(stiffness, damping, frequency, damping_ratio, a, b);
        w->SetStiffness(stiffness);
        w->SetDamping(damping);
        break;
    }
    default: break;
    }
}

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx,
                                           float by, bool cc)
{
    wake(a, b);
    b2DistanceJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(ax * scale, ay * scale), b2Vec2(bx * scale, by * scale));
    def.minLength = def.maxLength = def.length;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Distance));
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                       float max_length, bool cc)
{
    wake(a, b);
    b2DistanceJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.localAnchorA = a->body->GetLocalPoint(b2Vec2(ax * scale, ay * scale));
    def.localAnchorB = b->body->GetLocalPoint(b2Vec2(bx * scale, by * scale));
    def.length = max_length * scale;
    def.minLength = 0;
    def.maxLength = max_length * scale;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Rope));
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool limit, float max_torque, float speed, bool motor, bool cc)
{
    wake(a, b);
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    def.enableLimit = limit;
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableMotor = motor;
    def.motorSpeed = speed;
    def.maxMotorTorque = max_torque;
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Revolute));
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axis_x,
                                            float axis_y, float lower, float upper, bool limit, float max_force,
                                            float speed, bool motor, bool cc)
{
    wake(a, b);
    b2PrismaticJointDef def;
    b2Vec2 axis(axis_x, axis_y);
    if (axis.Normalize() < b2_epsilon) axis.Set(1, 0);
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), axis);
    def.enableLimit = limit;
    def.lowerTranslation = lower * scale;
    def.upperTranslation = upper * scale;
    def.enableMotor = motor;
    def.maxMotorForce = max_force;
    def.motorSpeed = speed;
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Prismatic));
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx,
                                         float gby, float lax, float lay, float lbx, float lby, float ratio, bool cc)
{
    wake(a, b);
    b2PulleyJointDef def;
    const b2Vec2 wa = a->body->GetWorldPoint(b2Vec2(lax, lay));
    const b2Vec2 wb = b->body->GetWorldPoint(b2Vec2(lbx, lby));
    if (!Physics_Check(ratio > b2_epsilon, "A pulley's ratio must be above 0")) return -1;
    def.Initialize(a->body, b->body, b2Vec2(gax * scale, gay * scale), b2Vec2(gbx * scale, gby * scale), wa, wb, ratio);
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Pulley));
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axis_x,
                                        float axis_y, bool motor, float max_torque, float speed, float frequency,
                                        float damping, bool cc)
{
    wake(a, b);
    b2WheelJointDef def;
    b2Vec2 axis(axis_x, axis_y);
    if (axis.Normalize() < b2_epsilon) axis.Set(1, 0);
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale), axis);
    def.enableMotor = motor;
    def.maxMotorTorque = max_torque;
    def.motorSpeed = speed;
    def.collideConnected = cc;
    CPhysicsJoint* record = AddJoint(def, JointKind::Wheel);
    record->frequency = frequency;
    record->damping_ratio = damping;
    record->ApplySpring();
    return record->id;
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float ref_degrees,
                                       float frequency, float damping, bool cc)
{
    wake(a, b);
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    def.referenceAngle = -(ref_degrees * k_PhysicsPi / 180.0f);
    def.collideConnected = cc;
    CPhysicsJoint* record = AddJoint(def, JointKind::Weld);
    record->frequency = frequency;
    record->damping_ratio = damping;
    record->ApplySpring();
    return record->id;
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float max_force,
                                           float max_torque, bool cc)
{
    wake(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * scale, y * scale));
    def.maxForce = std::max(0.0f, max_force);
    def.maxTorque = std::max(0.0f, max_torque);
    def.collideConnected = cc;
    return id_of(AddJoint(def, JointKind::Friction));
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* j1, CPhysicsJoint* j2,
                                       float ratio)
{
    auto gearable = [](const CPhysicsJoint* j) {
        return j != nullptr && j->joint != nullptr && (j->kind == JointKind::Revolute || j->kind == JointKind::Prismatic);
    };
    if (!gearable(j1) || !gearable(j2)) return -1;
    wake(a, b);
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    return id_of(AddJoint(def, JointKind::Gear));
}

void CPhysicsJoint::EnableMotor(bool on)
{
    if (joint == nullptr) return;
    switch (kind) {
    case JointKind::Revolute: static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on); break;
    case JointKind::Prismatic: static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on); break;
    case JointKind::Wheel: static_cast<b2WheelJoint*>(joint)->EnableMotor(on); break;
    default: return;
    }
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

namespace {

// The world whose scale and update speed convert a joint's values: the current room's, else
// the joint's own.
const CPhysicsWorld& converting_world(const CPhysicsJoint& j)
{
    const CPhysicsWorld* w = Physics_CurrentWorld();
    return w != nullptr ? *w : *j.world;
}

float inverse_step(const CPhysicsWorld& w) { return w.update_speed != 0 ? 1.0f / float(w.update_speed) : 0.0f; }

}  // namespace

float CPhysicsJoint::GetValue(uint32_t selector) const
{
    if (joint == nullptr) return 0;
    const CPhysicsWorld& w = converting_world(*this);
    const float scale = w.scale;
    const float own_step = inverse_step(*world);
    switch (selector) {
    case 0: return joint->GetAnchorA().x / scale;
    case 1: return joint->GetAnchorA().y / scale;
    case 2: return joint->GetAnchorB().x / scale;
    case 3: return joint->GetAnchorB().y / scale;
    case 4: return joint->GetReactionForce(inverse_step(w)).x;
    case 5: return joint->GetReactionForce(inverse_step(w)).y;
    case 6: return joint->GetReactionTorque(inverse_step(w));
    default: break;
    }
    switch (kind) {
    case JointKind::Revolute: {
        const auto* r = static_cast<const b2RevoluteJoint*>(joint);
        switch (selector) {
        case 7: return r->GetMotorSpeed();
        case 8: return r->GetJointAngle();
        case 9: return r->GetMotorTorque(own_step);
        case 10: return r->GetMaxMotorTorque();
        case 19: return r->GetLowerLimit() * 180.0f / k_PhysicsPi;
        case 20: return r->GetUpperLimit() * 180.0f / k_PhysicsPi;
        case 21: return r->IsLimitEnabled() ? 1.0f : 0.0f;
        default: return 0;
        }
    }
    case JointKind::Prismatic: {
        const auto* p = static_cast<const b2PrismaticJoint*>(joint);
        switch (selector) {
        case 7: return p->GetMotorSpeed();
        case 11: return p->GetJointTranslation() / scale;
        case 12: return p->GetJointSpeed();
        case 13: return p->GetMotorForce(own_step);
        case 14: return p->GetMaxMotorForce();
        default: return 0;
        }
    }
    case JointKind::Wheel: {
        const auto* wh = static_cast<const b2WheelJoint*>(joint);
        switch (selector) {
        case 7: return wh->GetMotorSpeed();
        case 9: return wh->GetMotorTorque(own_step);
        case 10: return wh->GetMaxMotorTorque();
        case 11: return wh->GetJointTranslation() / scale;
        case 12: return wh->GetJointLinearSpeed();
        case 17: return damping_ratio;
        case 18: return frequency;
        default: return 0;
        }
    }
    case JointKind::Distance:
        if (selector == 15) return static_cast<const b2DistanceJoint*>(joint)->GetLength() / scale;
        if (selector == 17) return damping_ratio;
        if (selector == 18) return frequency;
        return 0;
    case JointKind::Weld:
        if (selector == 8) return static_cast<const b2WeldJoint*>(joint)->GetReferenceAngle();
        if (selector == 17) return damping_ratio;
        if (selector == 18) return frequency;
        return 0;
    case JointKind::Pulley:
        if (selector == 15) return static_cast<const b2PulleyJoint*>(joint)->GetLengthA() / scale;
        if (selector == 16) return static_cast<const b2PulleyJoint*>(joint)->GetLengthB() / scale;
        return 0;
    case JointKind::Rope:
        if (selector == 22) return static_cast<const b2DistanceJoint*>(joint)->GetMaxLength() / scale;
        return 0;
    case JointKind::Friction:
        if (selector == 23) return static_cast<const b2FrictionJoint*>(joint)->GetMaxTorque();
        if (selector == 24) return static_cast<const b2FrictionJoint*>(joint)->GetMaxForce();
        return 0;
    default: return 0;
    }
}

void CPhysicsJoint::SetValue(uint32_t selector, float value)
{
    if (joint == nullptr) return;
    const float scale = converting_world(*this).scale;
    auto wake_both = [this] {
        joint->GetBodyA()->SetAwake(true);
        joint->GetBodyB()->SetAwake(true);
    };
    switch (kind) {
    case JointKind::Revolute: {
        auto* r = static_cast<b2RevoluteJoint*>(joint);
        if (selector == 7) {
            wake_both();
            r->SetMotorSpeed(value);
        } else if (selector == 10) {
            r->SetMaxMotorTorque(value);
        } else if (selector == 19 || selector == 20) {
            const float radians = value * k_PhysicsPi / 180.0f;
            float lower = selector == 19 ? radians : r->GetLowerLimit();
            float upper = selector == 20 ? radians : r->GetUpperLimit();
            // The kit asserts lower <= upper; a limit past the other one takes it along.
            if (lower > upper) {
                if (selector == 19) upper = lower;
                else lower = upper;
            }
            r->SetLimits(lower, upper);
        } else if (selector == 21) {
            r->EnableLimit(value > 0.5f);
        }
        return;
    }
    case JointKind::Prismatic: {
        auto* p = static_cast<b2PrismaticJoint*>(joint);
        if (selector == 7) {
            wake_both();
            p->SetMotorSpeed(value);
        } else if (selector == 14) {
            p->SetMaxMotorForce(value);
        }
        return;
    }
    case JointKind::Wheel: {
        auto* w = static_cast<b2WheelJoint*>(joint);
        if (selector == 7) {
            wake_both();
            w->SetMotorSpeed(value);
        } else if (selector == 10) {
            w->SetMaxMotorTorque(value);
        } else if (selector == 17 || selector == 18) {
            (selector == 17 ? damping_ratio : frequency) = value;
            ApplySpring();
        }
        return;
    }
    case JointKind::Distance:
        if (selector == 15) {
            static_cast<b2DistanceJoint*>(joint)->SetLength(value * scale);
            ApplySpring();
        } else if (selector == 17 || selector == 18) {
            (selector == 17 ? damping_ratio : frequency) = value;
            ApplySpring();
        }
        return;
    case JointKind::Weld:
        if (selector == 17 || selector == 18) {
            (selector == 17 ? damping_ratio : frequency) = value;
            ApplySpring();
        }
        return;
    case JointKind::Rope:
        if (selector == 22) {
            auto* d = static_cast<b2DistanceJoint*>(joint);
            d->SetMaxLength(value * scale);
            d->SetLength(d->GetMaxLength());
        }
        return;
    case JointKind::Friction:
        // The kit asserts on negative maximums.
        if (selector == 23 && Physics_Check(value >= 0, "A friction joint's maximum torque must not be negative"))
            static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
        if (selector == 24 && Physics_Check(value >= 0, "A friction joint's maximum force must not be negative"))
            static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
        return;
    default: return;
    }
}
