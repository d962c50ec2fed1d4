#include "platform/dsp/real_fft.h"

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fftw3.h>
#include <link.h>
#include <map>
#include <mutex>
#include <new>

namespace vellisant::platform {

namespace detail {
// FFTW's record of the estimated plans, made at build time
// (tools/fftwisdom).
extern const char* const shipped_fft_wisdom;
}  // namespace detail

namespace {

constexpr std::size_t kAlignment = 64;

bool holds(const dl_phdr_info& object, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    const std::uintptr_t start = object.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && at >= start && at - start < segment.p_memsz) return true;
  }
  return false;
}

bool needs(const dl_phdr_info& object, const char* name) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    if (object.dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + object.dlpi_phdr[i].p_vaddr);
    std::uintptr_t strings = 0;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_STRTAB) strings = d->d_un.d_ptr;
    if (strings == 0) return false;
    // The loader relocates the entry in place, except in the kernel's
    // object.
    if (strings < object.dlpi_addr) strings += object.dlpi_addr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_NEEDED && std::strcmp(reinterpret_cast<const char*>(strings + d->d_un.d_val), name) == 0)
        return true;
  }
  return false;
}

// Whether FFTW goes with this library: the FFTW that serves its calls is
// inside it, or a library that no other loaded object needs. A host or
// another plug-in with an FFTW of its own keeps its plans and its record,
// which clearing FFTW would take from it. In doubt, no.
bool fftw_leaves_with_this_library() {
  Dl_info fftw{}, self{};
  if (::dladdr(reinterpret_cast<void*>(&fftwf_cleanup), &fftw) == 0 ||
      ::dladdr(reinterpret_cast<void*>(&fftw_leaves_with_this_library), &self) == 0 || fftw.dli_fname == nullptr)
    return false;
  if (fftw.dli_fbase == self.dli_fbase) return true;
  struct search {
    const void* fftw;
    const void* self;
    const char* name;
    bool shared;
  };
  const char* slash = std::strrchr(fftw.dli_fname, '/');
  search s{fftw.dli_fbase, self.dli_fbase, slash != nullptr ? slash + 1 : fftw.dli_fname, false};
  ::dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) {
        auto& s = *static_cast<search*>(data);
        if (holds(*object, s.fftw) || holds(*object, s.self)) return 0;
        s.shared = needs(*object, s.name);
        return s.shared ? 1 : 0;
      },
      &s);
  return !s.shared;
}

// FFTW's planner is not thread-safe, and plans are costly to make: one pair
// per size for the whole process, made under a lock and kept until exit.
// Plans are out of place (faster than in place) between two buffers with
// FFTW's own alignment; the two halves of every work buffer are aligned the
// same way, so new-array execution is legal.
struct plan_pair {
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

class plan_cache {
 public:
  // Runs as the library unloads. When FFTW goes with it, the imported
  // record and the planner's own tables are freed first, or every load of
  // the library would leave them behind.
  ~plan_cache() {
    for (auto& [size, plans] : plans_) {
      if (plans.forward) fftwf_destroy_plan(plans.forward);
      if (plans.inverse) fftwf_destroy_plan(plans.inverse);
    }
    if (!fftw_leaves_with_this_library()) return;
    if (wisdom_tried_) fftwf_forget_wisdom();
    fftwf_cleanup();
  }

  bool get(int n, plan_pair* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wisdom_tried_) {
      // Planning by estimate is deterministic: with the record the planner
      // picks what it would have picked, without estimating again. FFTW
      // refuses a record made with another set of algorithms.
      wisdom_tried_ = true;
      wisdom_used_ = fftwf_import_wisdom_from_string(detail::shipped_fft_wisdom) != 0;
    }
    auto it = plans_.find(n);
    if (it == plans_.end()) {
      plan_pair plans;
      float* buffer = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(n)));
      auto* spectrum =
          static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(n / 2 + 1)));
      if (buffer && spectrum) {
        // Estimated plans: the same algorithm on every run, so results are
        // reproducible bit for bit.
        plans.forward = fftwf_plan_dft_r2c_1d(n, buffer, spectrum, FFTW_ESTIMATE);
        plans.inverse = fftwf_plan_dft_c2r_1d(n, spectrum, buffer, FFTW_ESTIMATE);
      }
      fftwf_free(buffer);
      fftwf_free(spectrum);
      if (!plans.forward || !plans.inverse) {
        if (plans.forward) fftwf_destroy_plan(plans.forward);
        if (plans.inverse) fftwf_destroy_plan(plans.inverse);
        return false;
      }
      it = plans_.emplace(n, plans).first;
    }
    *out = it->second;
    return true;
  }

  bool wisdom_used() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wisdom_used_;
  }

 private:
  std::mutex mutex_;
  std::map<int, plan_pair> plans_;
  bool wisdom_tried_ = false;
  bool wisdom_used_ = false;
};

plan_cache& cache() {
  static plan_cache instance;
  return instance;
}

std::size_t round_up(std::size_t value) { return (value + kAlignment - 1) & ~(kAlignment - 1); }

// The work buffer holds the N real samples, then the N/2 + 1 complex bins,
// each part starting on an aligned address.
struct work_parts {
  float* real;
  float* spectrum;
};

work_parts split_work(void* work, int n) {
  const std::size_t start = round_up(reinterpret_cast<std::uintptr_t>(work));
  const std::size_t spectrum = round_up(start + sizeof(float) * static_cast<std::size_t>(n));
  return {reinterpret_cast<float*>(start), reinterpret_cast<float*>(spectrum)};
}

}  // namespace

struct real_fft_setup {
  int size;
  float inverse_scale;
  plan_pair plans;
};

real_fft_setup* real_fft_create(int order, fft_scaling scaling) {
  if (order < 1 || order > 24) return nullptr;
  const int n = 1 << order;
  plan_pair plans;
  if (!cache().get(n, &plans)) return nullptr;
  auto* setup = new (std::nothrow) real_fft_setup;
  if (!setup) return nullptr;
  setup->size = n;
  setup->inverse_scale = scaling == fft_scaling::divide_inverse_by_n ? 1.0f / static_cast<float>(n) : 1.0f;
  setup->plans = plans;
  return setup;
}

void real_fft_free(real_fft_setup* setup) { delete setup; }

bool real_fft_uses_shipped_plans() { return cache().wisdom_used(); }

int real_fft_size(const real_fft_setup* setup) { return setup ? setup->size : 0; }

std::size_t real_fft_work_size(const real_fft_setup* setup) {
  if (!setup) return 0;
  const std::size_t n = static_cast<std::size_t>(setup->size);
  return kAlignment + round_up(sizeof(float) * n) + sizeof(float) * (n + 2);
}

void real_fft_forward(const real_fft_setup* setup, float* data, void* work) {
  const int n = setup->size;
  const work_parts w = split_work(work, n);
  std::memcpy(w.real, data, sizeof(float) * static_cast<std::size_t>(n));
  fftwf_execute_dft_r2c(setup->plans.forward, w.real, reinterpret_cast<fftwf_complex*>(w.spectrum));
  // FFTW gives N/2 + 1 complex bins; the imaginary parts of DC and Nyquist
  // are zero and dropped.
  data[0] = w.spectrum[0];
  data[1] = w.spectrum[n];
  std::memcpy(data + 2, w.spectrum + 2, sizeof(float) * static_cast<std::size_t>(n - 2));
}

void real_fft_inverse(const real_fft_setup* setup, float* data, void* work) {
  const int n = setup->size;
  const work_parts w = split_work(work, n);
  w.spectrum[0] = data[0];
  w.spectrum[1] = 0.0f;
  std::memcpy(w.spectrum + 2, data + 2, sizeof(float) * static_cast<std::size_t>(n - 2));
  w.spectrum[n] = data[1];
  w.spectrum[n + 1] = 0.0f;
  fftwf_execute_dft_c2r(setup->plans.inverse, reinterpret_cast<fftwf_complex*>(w.spectrum), w.real);
  const float scale = setup->inverse_scale;
  if (scale == 1.0f) {
    std::memcpy(data, w.real, sizeof(float) * static_cast<std::size_t>(n));
  } else {
    for (int i = 0; i < n; ++i) data[i] = w.real[i] * scale;
  }
}

}  // namespace vellisant::platform
