// The main of a fuzz target outside libFuzzer: runs the target's seeds, then
// every file named on the command line (a folder stands for its files).
// A fault aborts, as it would under the fuzzer.

#include "fuzz.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// As libFuzzer's -malloc_limit_mb does: a small input that asks for a huge
// block is a fault even when the allocation would succeed.
constexpr std::size_t kAllocationLimit = std::size_t{256} << 20;

namespace {

void* allocate(std::size_t size) {
  if (size > kAllocationLimit) {
    std::fprintf(stderr, "replay: an allocation of %zu bytes exceeds the limit\n", size);
    std::abort();
  }
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

// These pairs are the whole program's: free matches the malloc above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void run(const std::string& label, const fuzz::Bytes& bytes) {
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", label.c_str(), bytes.size());
  // A copy of exactly the input's size, so reads past its end are caught.
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  fuzz::Seeds seeds;
  ironvale_fuzz_seeds(seeds);
  for (const fuzz::Seed& seed : seeds) run("seed " + seed.name, seed.bytes);
  std::size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::vector<std::filesystem::path> inputs;
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      std::sort(inputs.begin(), inputs.end());
    } else if (std::filesystem::exists(arg, ec)) {
      inputs.push_back(arg);
    }
    for (const auto& input : inputs) {
      run(input.filename().string(), fuzz::read_file(input.string()));
      ++files;
    }
  }
  std::fprintf(stderr, "replay: %zu seeds and %zu files ran clean\n", seeds.size(), files);
  return 0;
}
