// The vector helpers on their own: partial loads and stores touch exactly
// their bytes (against guard pages), the shuffle-table byte lookup gives every
// entry, and the three- and four-byte deinterleaves put each channel in order.
#include <immintrin.h>

#include "kit.h"
#include "ycbcr/encode_simd.h"

namespace {

using namespace vok::simd;

TEST(EncodeSimd, PartialLoadReadsOnlyItsBytes) {
    kit::GuardedBuffer buf(32);
    for (int i = 0; i < 32; ++i) buf.data()[i] = uint8_t(i + 1);
    // At n = 0, p is the first byte of the inaccessible page, so even a one-byte read would fault.
    for (int n = 0; n <= 32; ++n) {
        // The n bytes end at the buffer's end, against the inaccessible page.
        const uint8_t* p = buf.data() + 32 - n;
        alignas(32) uint8_t out[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), loadPartial(p, n));
        // Bytes from n up must come back as zero: n = 3 gives 30, 31, 32 and then 29 zeros.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], i < n ? p[i] : 0) << n << " " << i;
    }
}

TEST(EncodeSimd, PartialStoreWritesOnlyItsBytes) {
    kit::GuardedBuffer buf(32);
    alignas(32) uint8_t v[32];
    // The values run from 200 down to 169 and never equal the 0xEE filler, so a skipped byte
    // cannot pass for a written one.
    for (int i = 0; i < 32; ++i) v[i] = uint8_t(200 - i);
    for (int n = 0; n <= 32; ++n) {
        // Refilled every round, since the previous store left its bytes at the end of the buffer.
        for (size_t i = 0; i < 32; ++i) buf.data()[i] = 0xEE;
        uint8_t* p = buf.data() + 32 - n;
        storePartial(p, _mm256_load_si256(reinterpret_cast<const __m256i*>(v)), n);
        for (int i = 0; i < 32 - n; ++i) EXPECT_EQ(buf.data()[i], 0xEE) << n;
        for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], v[i]) << n;
    }
}

TEST(EncodeSimd, ByteTableLookupGivesEveryEntry) {
    kit::Rng rng(5);
    static uint32_t table[256];
    // Entries are 32 bits wide but must fit a byte, because the lookup result is compared as
    // bytes.
    for (auto& t : table) t = rng.next32() & 255;
    const ByteTable bt = makeByteTable(table);
    // Eight vectors of 32 consecutive indices cover 0 to 255 once each.
    for (int base = 0; base < 256; base += 32) {
        alignas(32) uint8_t in[32], out[32];
        for (int i = 0; i < 32; ++i) in[i] = uint8_t(base + i);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                           lookup(bt, _mm256_load_si256(reinterpret_cast<const __m256i*>(in))));
        for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], table[in[i]]) << int(in[i]);
    }
}

TEST(EncodeSimd, DeinterleavesAndInterleavesInPixelOrder) {
    uint8_t c3[96], c4[128];
    for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 4; ++c) {
            // Channels span 0-31, 40-71, 80-111 and 120-151; with no overlap, a swapped channel or
            // pixel changes the value.
            if (c < 3) c3[3 * x + c] = uint8_t(x + 40 * c);
            c4[4 * x + c] = uint8_t(x + 40 * c);
        }
    __m256i a[3], b[3];
    loadC3(c3, a);
    loadC4(c4, b);
    for (int c = 0; c < 3; ++c) {
        alignas(32) uint8_t ca[32], cb[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ca), a[c]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(cb), b[c]);
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(ca[x], x + 40 * c);
            EXPECT_EQ(cb[x], x + 40 * c);
        }
    }
    uint8_t back3[96] = {}, back4[128];
    for (auto& v : back4) v = 0x99;
    storeC3(back3, a);
    // The fourth byte of each pixel must survive the store; 0x99 is 153, above the largest source
    // value of 151, so a copied fourth channel would show.
    storeC4Keep(back4, b);
    for (int i = 0; i < 96; ++i) EXPECT_EQ(back3[i], c3[i]) << i;
    for (int i = 0; i < 128; ++i) EXPECT_EQ(back4[i], i % 4 == 3 ? 0x99 : c4[i]) << i;
}

}  // namespace
