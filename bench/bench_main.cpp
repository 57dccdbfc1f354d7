// Runs every registered case and prints one table: for each operation and
// frame, megapixels per second of vokcc, of each peer, and of memcpy moving
// the same bytes. --csv=FILE writes the same figures as CSV.
//
// Each case runs three times (unless --benchmark_repetitions says otherwise),
// the cases interleaved in random order, and the table keeps the best of the
// repetitions: on a shared machine other work only ever slows a run down, so
// the fastest repetition is the steadiest estimate of what the code can do.
//
// --paired[=N] instead times vokcc and every peer of an operation side by
// side: N rounds (15 by default), each running every implementation once in
// turn on its own buffers, all of them alive together. The table gives each
// one's median and the median over the rounds of vokcc's speed divided by
// the fastest peer's in the same round, with its quartiles: a slow spell of
// the machine slows both sides of a round alike and drops out of the ratio.
// Where the operation has a memcpy row, memcpy of the same bytes runs in
// every round too, and the last column is vokcc's speed as a fraction of it
// (median over the rounds).
// --benchmark_filter=REGEX selects the operations in either mode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"

namespace vbench {

namespace {
std::set<std::string>& referenced() {
    static std::set<std::string> s;
    return s;
}
// Table rows ("op @ frame") in registration order.
std::vector<std::string>& rowOrder() {
    static std::vector<std::string> v;
    return v;
}
// Every registration, for the paired mode.
struct Case {
    std::string op, impl;
    Setup setup;
};
std::vector<Case>& cases() {
    static std::vector<Case> v;
    return v;
}
}  // namespace

void add(const std::string& op, const std::string& impl, double bytesPerPixel, Setup setup) {
    cases().push_back({op, impl, setup});
    for (const Frame& f : kFrames) {
        const std::string name = op + "/" + impl + "/" + f.name;
        const std::string key = op + " @ " + f.name;
        if (std::find(rowOrder().begin(), rowOrder().end(), key) == rowOrder().end())
            rowOrder().push_back(key);
        benchmark::RegisterBenchmark(name.c_str(), [setup, f](benchmark::State& st) {
            Body body = setup(f);
            if (!body) {
                st.SkipWithError("unavailable");
                return;
            }
            body();  // untimed warm-up: faults the pages in and fills the caches
            for (auto _ : st) body();
            st.SetItemsProcessed(int64_t(st.iterations()) * f.width * f.height);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.1);
    }
    if (referenced().insert(op).second && bytesPerPixel > 0) {
        add(op, "memcpy", 0, [bytesPerPixel](const Frame& f) -> Body {
            const size_t n = size_t(double(f.width) * f.height * bytesPerPixel / 2);
            auto src = std::make_shared<std::vector<uint8_t>>(noise(n));
            auto dst = std::make_shared<std::vector<uint8_t>>(n);
            return [src, dst, n] {
                std::memcpy(dst->data(), src->data(), n);
                benchmark::ClobberMemory();
            };
        });
    }
}

namespace {

// The columns that "vs best" compares against.
bool isPeer(const std::string& impl) { return impl == "libyuv" || impl == "opencv" || impl == "swscale"; }

class TableReporter : public benchmark::ConsoleReporter {
public:
    explicit TableReporter(std::string csv) : csv_(std::move(csv)) {}
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) continue;
            const std::string n = r.benchmark_name();
            const auto a = n.find('/'), b = n.find('/', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const std::string key = n.substr(0, a) + " @ " + n.substr(b + 1, n.find('/', b + 1) - b - 1);
            double mps = 0;
            if (!r.error_occurred) {
                auto it = r.counters.find("items_per_second");
                if (it != r.counters.end()) mps = double(it->second) / 1e6;
            }
            double& cell = rows_[key][n.substr(a + 1, b - a - 1)];
            cell = std::max(cell, mps);
            std::fprintf(stderr, ".");
        }
    }
    void Finalize() override {
        std::fprintf(stderr, "\n");
        // Fixed columns first, then any other implementation a case named
        // (such as another function of this library doing the same job).
        std::vector<std::string> colNames = {"vokcc", "libyuv", "opencv", "swscale", "memcpy"};
        for (const auto& [key, row] : rows_)
            for (const auto& [impl, v] : row)
                if (std::find(colNames.begin(), colNames.end(), impl) == colNames.end()) colNames.push_back(impl);
        std::vector<const char*> cols;
        for (const auto& c : colNames) cols.push_back(c.c_str());
        std::printf("%-52s", "operation @ frame (megapixels/s, 1 thread)");
        for (const char* c : cols) std::printf(" %10s", c);
        std::printf(" %8s\n", "vs best");
        FILE* csv = csv_.empty() ? nullptr : std::fopen(csv_.c_str(), "w");
        if (csv) {
            std::fprintf(csv, "operation,frame");
            for (const char* c : cols) std::fprintf(csv, ",%s", c);
            std::fprintf(csv, "\n");
        }
        for (const auto& key : rowOrder()) {
            const auto found = rows_.find(key);
            if (found == rows_.end()) continue;
            const auto& row = found->second;
            std::printf("%-52s", key.c_str());
            double best = 0;
            for (const char* c : cols) {
                auto it = row.find(c);
                if (it == row.end() || it->second <= 0) std::printf(" %10s", "-");
                else std::printf(" %10.1f", it->second);
                if (it != row.end() && isPeer(c) && it->second > best)
                    best = it->second;
            }
            auto ours = row.find("vokcc");
            if (best > 0 && ours != row.end()) std::printf(" %7.2fx", ours->second / best);
            std::printf("\n");
            if (csv) {
                const auto at = key.find(" @ ");
                std::fprintf(csv, "%s,%s", key.substr(0, at).c_str(), key.substr(at + 3).c_str());
                for (const char* c : cols) {
                    auto it = row.find(c);
                    std::fprintf(csv, ",%.3f", it == row.end() ? 0.0 : it->second);
                }
                std::fprintf(csv, "\n");
            }
        }
        if (csv) std::fclose(csv);
    }

private:
    std::string csv_;
    std::map<std::string, std::map<std::string, double>> rows_;
};

// ---- paired mode ----------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One implementation of a row: its body and how many calls make one sample.
struct Contender {
    std::string impl;
    Body body;
    long calls = 1;
    std::vector<double> mps;  // megapixels per second, one per round
};

double seconds(const Body& body, long calls) {
    const auto t0 = Clock::now();
    for (long i = 0; i < calls; ++i) body();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Calls enough for a sample of at least 20 ms (the body has run once).
long calibrate(const Body& body) {
    long calls = 1;
    for (double t = seconds(body, calls); t < 0.02 && calls < (1L << 20); t = seconds(body, calls))
        calls *= t > 0.002 ? std::max(2L, long(0.025 / t)) : 10;
    return calls;
}

double median(std::vector<double> v, double q = 0.5) {
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// The machine's one-minute load average, or -1 where /proc does not give it.
// Other load slows both sides of a round alike but moves the absolute
// figures, so the table says how busy the machine was.
double loadAverage() {
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

int runPaired(int rounds, const std::string& filter, const std::string& csvPath) {
    const double loadBefore = loadAverage();
    const std::regex re(filter.empty() ? "." : filter);
    std::vector<std::string> ops;
    for (const Case& c : cases())
        if (c.impl == "vokcc" && std::regex_search(c.op, re) &&
            std::find(ops.begin(), ops.end(), c.op) == ops.end())
            ops.push_back(c.op);
    FILE* csv = csvPath.empty() ? nullptr : std::fopen(csvPath.c_str(), "w");
    if (csv) std::fprintf(csv, "operation,frame,vokcc,peer,peer_mps,paired,q1,q3,of_memcpy\n");
    std::printf("%-48s %9s %9s %-8s %7s %15s %10s\n", "operation @ frame (megapixels/s, medians)",
                "vokcc", "peer", "", "paired", "quartiles", "of memcpy");
    for (const std::string& op : ops) {
        for (const Frame& f : kFrames) {
            std::vector<Contender> all;
            for (const Case& c : cases()) {
                if (c.op != op || !(c.impl == "vokcc" || c.impl == "memcpy" || isPeer(c.impl))) continue;
                Body b = c.setup(f);
                if (!b) continue;
                b();  // untimed warm-up: faults the pages in and fills the caches
                all.push_back({c.impl, b, 1, {}});
            }
            std::stable_partition(all.begin(), all.end(), [](const Contender& c) { return c.impl == "vokcc"; });
            if (all.empty() || all[0].impl != "vokcc") continue;
            for (Contender& c : all) c.calls = calibrate(c.body);
            const double mp = double(f.width) * f.height / 1e6;
            for (int r = 0; r < rounds; ++r) {
                // Alternate the order, so that neither side always follows the other.
                for (size_t k = 0; k < all.size(); ++k) {
                    Contender& c = all[r % 2 ? all.size() - 1 - k : k];
                    c.mps.push_back(mp * double(c.calls) / seconds(c.body, c.calls));
                }
            }
            const std::string row = op + " @ " + f.name;
            // vokcc over memcpy of the same bytes, per round, when there is one.
            std::vector<double> ofCopy;
            size_t best = 0;
            for (size_t k = 1; k < all.size(); ++k) {
                if (all[k].impl == "memcpy") {
                    for (int r = 0; r < rounds; ++r) ofCopy.push_back(all[0].mps[r] / all[k].mps[r]);
                } else if (best == 0 || median(all[k].mps) > median(all[best].mps)) {
                    best = k;
                }
            }
            char copyCell[16] = "-";
            if (!ofCopy.empty()) std::snprintf(copyCell, sizeof copyCell, "%.2f", median(ofCopy));
            if (best == 0) {
                std::printf("%-48s %9.1f %9s %-8s %7s %15s %10s\n", row.c_str(), median(all[0].mps), "-", "",
                            "", "", copyCell);
                std::fflush(stdout);
                continue;
            }
            std::vector<double> ratio;
            for (int r = 0; r < rounds; ++r) ratio.push_back(all[0].mps[r] / all[best].mps[r]);
            std::printf("%-48s %9.1f %9.1f %-8s %6.2fx %7.2f-%.2f %10s\n", row.c_str(), median(all[0].mps),
                        median(all[best].mps), all[best].impl.c_str(), median(ratio), median(ratio, 0.25),
                        median(ratio, 0.75), copyCell);
            std::fflush(stdout);
            if (csv)
                std::fprintf(csv, "%s,%s,%.3f,%s,%.3f,%.4f,%.4f,%.4f,%s\n", op.c_str(), f.name,
                             median(all[0].mps), all[best].impl.c_str(), median(all[best].mps),
                             median(ratio), median(ratio, 0.25), median(ratio, 0.75),
                             ofCopy.empty() ? "" : copyCell);
        }
    }
    if (csv) std::fclose(csv);
    std::printf("load average (1 minute) at start %.2f, at end %.2f, on %u hardware threads\n", loadBefore,
                loadAverage(), std::thread::hardware_concurrency());
    return 0;
}

}  // namespace
}  // namespace vbench

int main(int argc, char** argv) {
    std::string csv, filter;
    std::vector<char*> args;
    bool repetitions = false;
    int paired = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--csv=", 0) == 0) {
            csv = argv[i] + 6;
            continue;
        }
        if (a == "--paired" || a.rfind("--paired=", 0) == 0) {
            paired = a == "--paired" ? 15 : std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
        if (a.rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
        args.push_back(argv[i]);
    }
    if (paired) return vbench::runPaired(paired, filter, csv);
    static char reps[] = "--benchmark_repetitions=3";
    static char shuffle[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions) {
        args.push_back(reps);
        args.push_back(shuffle);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    vbench::TableReporter table(csv);
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
