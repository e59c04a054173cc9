// The gear's sketch, its setting, and positions on one assembly of it.
#include "validation/linkage.h"

#include <cmath>
#include <cstdio>

#include "base/angles.h"

// --- constants ---

static constexpr double SETTING_TOL = 1e-9; // constraints of the setting's sketches (length)
static constexpr double ARM_STEP = 2;       // arm turned per solve at crank 0 (degrees)
static constexpr double ARM_STEP_MIN = 0.1; // finest arm step before giving up (degrees)

// --- internal declarations ---

static double cross(vpt o, vpt a, vpt b);
static double dot(vpt o, vpt a, vpt b);
static vpt lerp(vpt a, vpt b, double f);
static bool two_distances(vpt c1, double l1, vpt c2, double l2, int side, vpt* out);
static bool setting(vlinkage& L, std::string* why);
static void build_position_sketch(vlinkage& L);
static vpt arm_end(const vlinkage& L, double w);
static bool on_assembly(const vlinkage& L, const vpose& q);
static void put_pose(vlinkage& L, const vpose& q);
static vpose get_pose(const vlinkage& L);

// --- public routines ---

// The setting, then mid gear at crank 0 from a rough construction, then the
// half revolution to the back dead centre for the mean valve position.
bool vl_open(vlinkage& L, const locodata& loco, std::string* why)
{
    L.loco = loco;
    L.worst_raw = L.worst_polished = L.worst_agree = 0;
    if (loco.ro == 0) {
        *why = "ro = 0 asks for a computed eccentric rod; give its length";
        return false;
    }
    if (!setting(L, why))
        return false;
    build_position_sketch(L);

    const locodata& r = L.loco;
    const vsetting& st = L.set;
    const double lever = r.es - r.piston * r.eg; // g to s
    vpose q0{};
    q0.at[PD] = {-r.ab, 0};
    q0.at[PC] = {r.dd1 - r.ab, -r.d1c};
    q0.at[PE] = st.e_mid;
    // The lever at its dead-centre tilt: s stands ab in front of e.
    q0.at[PS] = {st.e_mid.x - r.ab, st.e_mid.y - std::sqrt(r.es * r.es - r.ab * r.ab)};
    q0.at[PG] = lerp(q0.at[PS], q0.at[PE], lever / r.es);
    q0.at[PM] = st.m_mid;
    q0.at[PH] = {r.db - r.pk, r.ka};
    q0.at[PR] = st.r2;
    q0.at[PZ] = st.e_mid;
    L.w = 0;
    L.t = arm_end(L, 0);
    if (!vl_solve(L, 0, q0, vmethod::solver, &L.mid0)) {
        *why = "cannot be assembled in mid gear at crank angle 0";
        return false;
    }
    L.home = L.mid0;

    vpose prev = L.mid0, cur = L.mid0;
    for (int k = 1; k <= 180; k++) {
        vpose guess;
        for (int i = 0; i < PINS; i++)
            guess.at[i] = lerp(prev.at[i], cur.at[i], 2);
        const vmethod how = k % SOLVER_EVERY == 0 ? vmethod::both : vmethod::newton;
        vpose next;
        if (!vl_solve(L, k, guess, how, &next)) {
            *why = "cannot be assembled in mid gear at crank angle " + std::to_string(k);
            return false;
        }
        prev = cur;
        cur = next;
    }
    L.set.mean_valve = (vl_valve(L.mid0) + vl_valve(cur)) / 2.0;
    return true;
}

// Out from mid gear in small turns of the arm, each started from the last;
// the constraint solver and Newton both take the last turn.
bool vl_arm(vlinkage& L, double w, std::string* why)
{
    double at = 0, step = ARM_STEP;
    vpose q = L.mid0;
    L.t = arm_end(L, 0);
    while (at != w) {
        const bool last = std::fabs(w - at) <= step;
        const double next = last ? w : at + (w > at ? step : -step);
        L.t = arm_end(L, next);
        vpose found;
        if (vl_solve(L, 0, q, last ? vmethod::both : vmethod::newton, &found)) {
            q = found;
            at = next;
            continue;
        }
        step /= 2;
        if (step < ARM_STEP_MIN) {
            L.w = at;
            L.t = arm_end(L, at);
            char where[64];
            std::snprintf(where, sizeof where, "%.10g", next);
            *why = std::string("cannot be assembled at crank angle 0 (arm at ") + where + ")";
            return false;
        }
    }
    L.w = w;
    L.home = q;
    return true;
}

// Crank pin and return-crank pin as the crank stands, then the solve from
// the guess; an answer on another assembly is no answer.
bool vl_solve(vlinkage& L, double crank, const vpose& guess, vmethod how, vpose* out)
{
    const locodata& r = L.loco;
    const double c = radians(crank), cr = radians(crank - L.set.b);
    sketch_place(L.sk, L.pt.b, {r.db - r.ab * std::cos(c), -r.ab * std::sin(c)});
    sketch_place(L.sk, L.pt.o, {r.db - r.ao * std::cos(cr), -r.ao * std::sin(cr)});
    sketch_place(L.sk, L.pt.t, L.t);
    vpose by_newton{};
    if (how != vmethod::solver) {
        put_pose(L, guess);
        if (!sketch_newton(L.sk, POSE_TOL).ok)
            return false;
        by_newton = get_pose(L);
        if (!on_assembly(L, by_newton))
            return false;
        if (how == vmethod::newton) {
            L.worst_polished = std::fmax(L.worst_polished, sketch_residual(L.sk));
            *out = by_newton;
            return true;
        }
    }
    put_pose(L, guess);
    const sketch_outcome res = sketch_solve(L.sk, POSE_TOL);
    if (!res.ok)
        return false;
    const vpose q = get_pose(L);
    if (!on_assembly(L, q))
        return false;
    if (how == vmethod::both) {
        double apart = 0;
        for (int i = 0; i < PINS; i++)
            apart = std::fmax(
                apart, std::hypot(q.at[i].x - by_newton.at[i].x, q.at[i].y - by_newton.at[i].y));
        L.worst_agree = std::fmax(L.worst_agree, apart);
        if (!(apart <= AGREE_TOL))
            return false;
    }
    L.worst_raw = std::fmax(L.worst_raw, res.raw);
    L.worst_polished = std::fmax(L.worst_polished, res.polished);
    *out = q;
    return true;
}

// --- internal routines ---

// (a - o) x (b - o): positive when b lies left of the directed line o -> a.
static double cross(vpt o, vpt a, vpt b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

static double dot(vpt o, vpt a, vpt b)
{
    return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y);
}

static vpt lerp(vpt a, vpt b, double f)
{
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

// The point at l1 from c1 and l2 from c2, on the left (side 1) or the right
// (side -1) of the directed line c1 -> c2, found by the solver from a start
// on that side.
static bool two_distances(vpt c1, double l1, vpt c2, double l2, int side, vpt* out)
{
    sketch sk;
    sketch_init(sk);
    const Slvs_hEntity p1 = sketch_point(sk, FIXED, c1), p2 = sketch_point(sk, FIXED, c2);
    const double dx = c2.x - c1.x, dy = c2.y - c1.y, n = std::hypot(dx, dy);
    const double off = 0.5 * std::fmin(l1, l2);
    const vpt start = {(c1.x + c2.x) / 2 - side * dy / n * off,
                       (c1.y + c2.y) / 2 + side * dx / n * off};
    const Slvs_hEntity p = sketch_point(sk, MOVING, start);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, l1, p1, p);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, l2, p2, p);
    if (!sketch_solve(sk, SETTING_TOL).ok)
        return false;
    *out = sketch_at(sk, p);
    return cross(c1, c2, *out) * side > 0;
}

// The link in its middle position (tail pin where the return crank stands
// square to the line from the axle), the radius rod level with the die at the
// trunnion, and the arm that holds it there.
static bool setting(vlinkage& L, std::string* why)
{
    const locodata& r = L.loco;
    vsetting& st = L.set;
    const vpt a = {r.db, 0}, p = {r.db - r.pk, r.ka}, q = {r.db - r.qf, r.fa};
    const double ar = std::sqrt(r.ro * r.ro - r.ao * r.ao);
    if (!(ar > 0) || !two_distances(p, r.pr, a, ar, -1, &st.r2)) {
        *why = "the link tail cannot reach the eccentric rod's middle position";
        return false;
    }
    // e at its dead-centre height, eh in front of the trunnion.
    const double ye = r.piston * r.eg * std::sqrt(1 - (r.ab / r.es) * (r.ab / r.es)) + r.yg;
    {
        sketch sk;
        sketch_init(sk);
        const Slvs_hEntity pp = sketch_point(sk, FIXED, p);
        const Slvs_hEntity l0 = sketch_point(sk, FIXED, {0, ye}),
                           l1 = sketch_point(sk, FIXED, {1, ye});
        const Slvs_hEntity level = sketch_line(sk, FIXED, l0, l1);
        const Slvs_hEntity e = sketch_point(sk, MOVING, {p.x - r.eh, ye});
        sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.eh, pp, e);
        sketch_constrain(sk, SLVS_C_PT_ON_LINE, 0, e, 0, level);
        if (!std::isfinite(ye) || !sketch_solve(sk, SETTING_TOL).ok || sketch_at(sk, e).x >= p.x) {
            *why = "the radius rod cannot reach the lever in mid gear";
            return false;
        }
        st.e_mid = sketch_at(sk, e);
    }
    st.m_mid = lerp(st.e_mid, p, r.em / r.eh);
    vpt t;
    if (r.qt == 0 || !two_distances(st.m_mid, r.tm, q, std::fabs(r.qt), r.qt > 0 ? 1 : -1, &t)) {
        *why = "the lifting link cannot reach the arm in mid gear";
        return false;
    }
    st.wmid = degrees(std::asin((q.y - t.y) / std::fabs(r.qt)));
    st.zr = std::hypot(st.e_mid.x - st.r2.x, st.e_mid.y - st.r2.y);
    st.b = 90.0 * r.piston + degrees(std::asin(st.r2.y / ar));
    return true;
}

// Eighteen unknowns, eighteen equations.
static void build_position_sketch(vlinkage& L)
{
    const locodata& r = L.loco;
    sketch& sk = L.sk;
    vhandles& h = L.pt;
    sketch_init(sk);
    const Slvs_hEntity a = sketch_point(sk, FIXED, {r.db, 0});
    const Slvs_hEntity p = sketch_point(sk, FIXED, {r.db - r.pk, r.ka});
    const Slvs_hEntity origin = sketch_point(sk, FIXED, {0, 0});
    // Directed from the second end to the first: +x and +y.
    const Slvs_hEntity xaxis = sketch_line(sk, FIXED, sketch_point(sk, FIXED, {1, 0}), origin);
    const Slvs_hEntity yaxis = sketch_line(sk, FIXED, sketch_point(sk, FIXED, {0, 1}), origin);
    const Slvs_hEntity valve_line = sketch_line(sk, FIXED, sketch_point(sk, FIXED, {0, r.yg}),
                                                sketch_point(sk, FIXED, {1, r.yg}));
    h.b = sketch_point(sk, FIXED, {0, 0});
    h.o = sketch_point(sk, FIXED, {0, 0});
    h.t = sketch_point(sk, FIXED, {0, 0});
    for (Slvs_hEntity& u : h.pin)
        u = sketch_point(sk, MOVING, {0, 0});
    const Slvs_hEntity d = h.pin[PD], c = h.pin[PC], s = h.pin[PS], g = h.pin[PG], e = h.pin[PE],
                       m = h.pin[PM], die = h.pin[PH], tail = h.pin[PR], z = h.pin[PZ];
    const Slvs_hEntity stroke = sketch_line(sk, MOVING, d, a);
    const Slvs_hEntity lever = sketch_line(sk, MOVING, s, g);
    const Slvs_hEntity rod = sketch_line(sk, MOVING, e, m);
    const Slvs_hEntity slot = sketch_circle(sk, z, r.eh);

    // Connecting rod, the crosshead on the line of stroke, the arm rigid with it.
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.db, h.b, d);
    sketch_constrain(sk, SLVS_C_HORIZONTAL, 0, 0, 0, stroke);
    sketch_constrain(sk, SLVS_C_PROJ_PT_DISTANCE, r.dd1, d, c, xaxis);
    sketch_constrain(sk, SLVS_C_PROJ_PT_DISTANCE, -r.d1c, d, c, yaxis);
    // Union link, the straight combination lever, the spindle on its line.
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.cs, c, s);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.es - r.piston * r.eg, s, g);
    sketch_constrain(sk, SLVS_C_PT_ON_LINE, 0, g, 0, valve_line);
    sketch_constrain(sk, SLVS_C_PT_ON_LINE, 0, e, 0, lever);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.es, s, e);
    // The straight radius rod hung from the lifting link, its die in the slot.
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.em, e, m);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.tm, h.t, m);
    sketch_constrain(sk, SLVS_C_PT_ON_LINE, 0, die, 0, rod);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.eh, e, die);
    sketch_constrain(sk, SLVS_C_PT_ON_CIRCLE, 0, die, 0, slot);
    // The link: tail pin on the eccentric rod, the slot's centre rigid with it.
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.pr, p, tail);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.ro, h.o, tail);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, L.set.zr, tail, z);
    sketch_constrain(sk, SLVS_C_PT_PT_DISTANCE, r.eh, p, z);
}

// The arm end for lift-arm angle w: turned downwards from the weighshaft by
// w past mid gear, pointing the way the sign of qt says.
static vpt arm_end(const vlinkage& L, double w)
{
    const locodata& r = L.loco;
    const double an = radians(w + L.set.wmid);
    return {r.db - r.qf - r.qt * std::cos(an), r.fa - std::fabs(r.qt) * std::sin(an)};
}

// The assembly the gear is built on: the crosshead in front of the crank pin
// with its arm reaching dd1 back and d1c down,
// the lower lever pin right of the line from the spindle to the union-link
// pin, the lifting-link pin right of the line from e to the arm end, the tail
// pin right of the line from the trunnion to the return-crank pin, the slot's
// centre left of the line from the tail pin to the trunnion, e on the
// spindle's side of s and the die on m's side of e.
static bool on_assembly(const vlinkage& L, const vpose& q)
{
    const vpt b = sketch_at(L.sk, L.pt.b), o = sketch_at(L.sk, L.pt.o);
    const vpt p = {L.loco.db - L.loco.pk, L.loco.ka};
    const vpt* u = q.at;
    const double arm = std::hypot(u[PC].x - u[PD].x - L.loco.dd1, u[PC].y - u[PD].y + L.loco.d1c);
    return arm <= POSE_TOL && u[PD].x < b.x && cross(u[PG], u[PC], u[PS]) < 0 &&
           cross(u[PE], L.t, u[PM]) < 0 && cross(p, o, u[PR]) < 0 && cross(u[PR], p, u[PZ]) > 0 &&
           dot(u[PS], u[PG], u[PE]) > 0 && dot(u[PE], u[PM], u[PH]) > 0;
}

static void put_pose(vlinkage& L, const vpose& q)
{
    for (int i = 0; i < PINS; i++)
        sketch_place(L.sk, L.pt.pin[i], q.at[i]);
}

static vpose get_pose(const vlinkage& L)
{
    vpose q;
    for (int i = 0; i < PINS; i++)
        q.at[i] = sketch_at(L.sk, L.pt.pin[i]);
    return q;
}
