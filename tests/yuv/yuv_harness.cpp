/*
 * Runs one conversion case over many image sizes and compares the destination bytes with what the
 * case's reference produces. Both drivers fill source and destination planes from seeded random
 * data, run the call, and only then let the reference write into a separate copy of the
 * destination's earlier contents. One driver varies the memory layout and checks the bytes around
 * each plane; the other packs the planes tightly into guarded buffers. A wrong status ends the
 * comparison before the reference runs.
 */
#include "yuv_harness.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace yuvt {

bool Ptrs::allMultiplesOf16(bool withSource) const {
    // Only the low four bits matter, so a negative stride such as -16 passes too. Empty lists
    // leave the result true.
    auto ok = [](auto v) { return (uintptr_t(v) & 15) == 0; };
    bool r = true;
    if (withSource) {
        for (auto p : s) r = r && ok(p);
        for (auto v : ss) r = r && ok(uint32_t(v));
    }
    for (auto p : d) r = r && ok(p);
    for (auto v : ds) r = r && ok(uint32_t(v));
    return r;
}

namespace {

// Random bytes with about one in four replaced by an extreme or mid value,
// where the recipes saturate or round differently.
void fillContent(kit::Plane& p, kit::Rng& rng) {
    p.fillRandom(rng);
    static const uint8_t special[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    for (int y = 0; y < p.height(); ++y)
        for (size_t x = 0; x < p.rowBytes(); ++x)
            if ((rng.next32() & 3) == 0) p.row(y)[x] = special[rng.next32() % sizeof special];
}

StatusCode expectedStatus(const Case& c, int w, int h) {
    // The OR is odd as soon as either size is: 6 by 3 gives 7. Callers still compare the pixels
    // after this status.
    return c.grid420 && ((w | h) & 1) ? StatusSizeNotMultiple : StatusOk;
}

// Planes need at least one byte and one row to exist; a 4:2:0 chroma plane of
// a 1-pixel-wide or -high image has none, and its one byte must stay.
kit::Plane makePlane(const Dim& d, int w, int h, const kit::Layout& l) {
    return kit::Plane(std::max<size_t>(1, d.rowBytes(w)), std::max(1, d.rows(h)), l);
}

}  // namespace

void sweep(const Case& c, const std::vector<int>& widths, const std::vector<int>& heights) {
    std::vector<kit::Layout> layouts =
        c.tightOnly ? std::vector<kit::Layout>{kit::Layout{}} : kit::sweepLayouts();
    uint64_t seed = 1;
    kit::forEachGeometry(widths, heights, layouts, [&](int w, int h, const kit::Layout& l) {
        // The ASSERT below leaves only the lambda, so this check is what stops the remaining
        // geometries after a failure.
        if (::testing::Test::HasFailure()) return;
        if (w < c.minSize || h < c.minSize) return;
        // The seed advances only for geometries that are run, so changing the sizes, layouts or
        // minSize shifts the content of later ones.
        kit::Rng rng(seed++);
        Planes src, dst, exp;
        Ptrs p;
        for (const Dim& d : c.src) {
            src.push_back(makePlane(d, w, h, l));
            fillContent(src.back(), rng);
        }
        for (const Dim& d : c.dst) {
            dst.push_back(makePlane(d, w, h, l));
            dst.back().fillRandom(rng);
            dst.back().snapshot();
            exp.push_back(makePlane(d, w, h, kit::Layout{}));
            // Copied before the call, so a byte the reference does not write is expected to keep
            // its old value.
            exp.back().copyRegionFrom(dst.back());
        }
        // Pointers are collected once the vectors are complete, because a later push_back could
        // move the planes.
        for (auto& s : src) p.s.push_back(s.data()), p.ss.push_back(s.stride32());
        for (auto& d : dst) p.d.push_back(d.data()), p.ds.push_back(d.stride32());
        ASSERT_EQ(c.call(p, {w, h}), expectedStatus(c, w, h));
        c.ref(src, exp, w, h, p);
        for (size_t i = 0; i < dst.size(); ++i) {
            SCOPED_TRACE("destination plane " + std::to_string(i));
            EXPECT_TRUE(kit::samePixels(dst[i], exp[i], int(dst[i].rowBytes()), dst[i].height(), 1));
            EXPECT_TRUE(dst[i].outsideUnchanged());
        }
    });
}

void guarded(const Case& c, const std::vector<int>& widths, int h) {
    for (bool atFront : {false, true}) {
        for (int w : widths) {
            SCOPED_TRACE("guarded width " + std::to_string(w) + (atFront ? " (front)" : " (end)"));
            if (w < c.minSize || h < c.minSize) continue;
            // The seed depends only on width and pass (width 3 gives 21 and 22), so one width
            // reproduces whatever else is listed.
            kit::Rng rng(uint64_t(w) * 7 + atFront);
            Planes src, exp;
            // Held by pointer so that the buffers stay in place while the vectors grow and p
            // already refers to them.
            std::vector<std::unique_ptr<kit::GuardedBuffer>> sbuf, dbuf;
            Ptrs p;
            for (const Dim& d : c.src) {
                src.push_back(makePlane(d, w, h, kit::Layout{}));
                fillContent(src.back(), rng);
                const size_t bytes = src.back().rowBytes() * size_t(src.back().height());
                sbuf.push_back(std::make_unique<kit::GuardedBuffer>(bytes));
                uint8_t* b = atFront ? sbuf.back()->front() : sbuf.back()->data();
                // One copy covers the whole plane because the default layout has no gaps between
                // rows; the stride below is rowBytes for the same reason.
                std::memcpy(b, src.back().data(), bytes);
                p.s.push_back(b);
                p.ss.push_back(int32_t(src.back().rowBytes()));
            }
            for (const Dim& d : c.dst) {
                exp.push_back(makePlane(d, w, h, kit::Layout{}));
                exp.back().fillRandom(rng);
                const size_t bytes = exp.back().rowBytes() * size_t(exp.back().height());
                dbuf.push_back(std::make_unique<kit::GuardedBuffer>(bytes));
                uint8_t* b = atFront ? dbuf.back()->front() : dbuf.back()->data();
                std::memcpy(b, exp.back().data(), bytes);
                p.d.push_back(b);
                p.ds.push_back(int32_t(exp.back().rowBytes()));
            }
            // Unlike in sweep, a failed ASSERT here leaves the whole function, skipping the
            // remaining widths and the second pass.
            ASSERT_EQ(c.call(p, {w, h}), expectedStatus(c, w, h));
            c.ref(src, exp, w, h, p);
            for (size_t i = 0; i < exp.size(); ++i)
                EXPECT_EQ(0, std::memcmp(p.d[i], exp[i].data(), exp[i].rowBytes() * size_t(exp[i].height())))
                    << "destination plane " << i;
        }
    }
}

}  // namespace yuvt
