// Runs every registered case and prints one table: for each operation and
// frame, megapixels per second of vokcc, of each peer, and of memcpy moving
// the same bytes. --csv=FILE writes the same figures as CSV.
//
// Each case runs three times (unless --benchmark_repetitions says otherwise),
// the cases interleaved in random order, and the table keeps the best of the
// repetitions: on a shared machine other work only ever slows a run down, so
// the fastest repetition is the steadiest estimate of what the code can do.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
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
}  // namespace

void add(const std::string& op, const std::string& impl, double bytesPerPixel, Setup setup) {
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

}  // namespace
}  // namespace vbench

int main(int argc, char** argv) {
    std::string csv;
    std::vector<char*> args;
    bool repetitions = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--csv=", 0) == 0) {
            csv = argv[i] + 6;
            continue;
        }
        if (a.rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
        args.push_back(argv[i]);
    }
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
