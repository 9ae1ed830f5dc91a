#include "cryptolib/random/thread_random.h"

#include <atomic>
#include <mutex>
#include <new>

#include "base/secure_wipe.h"
#include "cryptolib/random/os_entropy.h"
#include "cryptolib/random/random_stream.h"
#include "cryptolib/random/shared_yarrow.h"
#include "cryptolib/random/static_init.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zarvo::thread_random {

namespace {

constexpr std::size_t kFreshBytes = 32;

// The part of a thread's state that must never reach a child process.
struct Secrets {
  bool keyed;
  RandomStream stream;
};

// A thread's state in two pages of its own: this node with the counts on
// the first, the generator on the second, the page a child gets zeroed.
struct Node {
  Node* prev = nullptr;
  Node* next = nullptr;
  // Written only by the owning thread, read under the registry's lock.
  std::atomic<uint64_t> starts{0};
  std::atomic<uint64_t> stops{0};
  // Starts not yet matched.  A stop made on another thread may take one,
  // always under the registry's lock.
  std::atomic<uint32_t> open{0};
  Secrets* secrets = nullptr;
#if !defined(_WIN32)
  // Set when the kernel would not wipe the generator's page in a child.
  bool check_pid = false;
  pid_t pid = 0;
#endif
};

void bump(std::atomic<uint64_t>& counter) noexcept {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

bool take_one(std::atomic<uint32_t>& open) noexcept {
  uint32_t v = open.load(std::memory_order_relaxed);
  while (v > 0) {
    if (open.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

std::size_t page_size() noexcept {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  const long n = sysconf(_SC_PAGESIZE);
  return n > 0 ? static_cast<std::size_t>(n) : 4096;
#endif
}

std::size_t node_bytes() noexcept { return 2 * page_size(); }

void* map_pages(std::size_t n) noexcept {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
#else
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
#endif
}

void unmap_pages(void* p, std::size_t n) noexcept {
#if defined(_WIN32)
  (void)n;
  VirtualFree(p, 0, MEM_RELEASE);
#else
  munmap(p, n);
#endif
}

// The live nodes and the counts of the threads that have ended.
class Registry {
 public:
  ZARVO_CONSTEXPR_INIT Registry() noexcept = default;
  static Registry& instance() noexcept;

  void link(Node* n) noexcept {
    n->next = head_;
    if (head_ != nullptr) head_->prev = n;
    head_ = n;
  }

  // Unlinks a node and keeps its counts.
  void retire(Node* n) noexcept {
    retired_starts += n->starts.load(std::memory_order_relaxed);
    retired_stops += n->stops.load(std::memory_order_relaxed);
    retired_open += n->open.exchange(0, std::memory_order_relaxed);
    if (n->prev != nullptr)
      n->prev->next = n->next;
    else
      head_ = n->next;
    if (n->next != nullptr) n->next->prev = n->prev;
  }

  // Ends one open start of any thread; false when there is none.
  bool take_any() noexcept {
    if (retired_open > 0) {
      --retired_open;
      return true;
    }
    for (Node* p = head_; p != nullptr; p = p->next)
      if (take_one(p->open)) return true;
    return false;
  }

  CollectorCounts counts() const noexcept {
    uint64_t open = retired_open;
    CollectorCounts c{0, retired_starts, retired_stops};
    for (const Node* p = head_; p != nullptr; p = p->next) {
      c.starts += p->starts.load(std::memory_order_relaxed);
      c.stops += p->stops.load(std::memory_order_relaxed);
      open += p->open.load(std::memory_order_relaxed);
    }
    c.users = static_cast<uint32_t>(open);
    return c;
  }

  // A start or a stop made on a thread without a node.
  void count_start() noexcept {
    ++retired_starts;
    ++retired_open;
  }
  void count_stop() noexcept { ++retired_stops; }

  Node* head() const noexcept { return head_; }

  std::mutex mutex;

 private:
  Node* head_ = nullptr;
  uint64_t retired_starts = 0;
  uint64_t retired_stops = 0;
  uint64_t retired_open = 0;
};

enum class Slot : unsigned char { empty, live, ended };

void release(Node* n) noexcept {
  Registry& r = Registry::instance();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.retire(n);
  }
  n->secrets->stream.wipe();
  unmap_pages(n, node_bytes());
}

#if defined(_WIN32)
// Windows: the calling thread's node sits in a TLS slot, not in a
// thread_local.  A thread_local with a destructor would make the runtime
// run it when the thread ends, and once Zarvo.dll is unloaded that hangs
// every thread that used it.  The loader entry gives a thread's node back
// instead (thread_detach), and every node left when the DLL is unloaded
// (process_detach).  The slot's value is null before the thread's first
// draw, ended_mark() after its detach, and its node in between.

// TLS_OUT_OF_INDEXES until the first draw takes a slot (and again after
// process_detach frees it).
std::atomic<DWORD> tls_index{TLS_OUT_OF_INDEXES};
std::mutex tls_index_mutex;

// The slot, taken on first use; TLS_OUT_OF_INDEXES when Windows has none
// to give (every thread then uses the shared generator).
DWORD tls_slot() noexcept {
  DWORD slot = tls_index.load(std::memory_order_acquire);
  if (slot != TLS_OUT_OF_INDEXES) return slot;
  std::lock_guard<std::mutex> lock(tls_index_mutex);
  slot = tls_index.load(std::memory_order_relaxed);
  if (slot == TLS_OUT_OF_INDEXES) {
    slot = TlsAlloc();
    tls_index.store(slot, std::memory_order_release);
  }
  return slot;
}

void* ended_mark() noexcept {
  static char mark;
  return &mark;
}

Slot thread_slot() noexcept {
  const DWORD slot = tls_slot();
  if (slot == TLS_OUT_OF_INDEXES) return Slot::ended;
  void* v = TlsGetValue(slot);
  if (v == nullptr) return Slot::empty;
  return v == ended_mark() ? Slot::ended : Slot::live;
}

Node* thread_node() noexcept {
  return static_cast<Node*>(TlsGetValue(tls_index.load(std::memory_order_acquire)));
}

void set_thread_node(Node* n) noexcept { TlsSetValue(tls_slot(), n); }

#else
// Trivially destructible, so they stay usable while the thread ends.
thread_local Node* t_node = nullptr;
thread_local Slot t_slot = Slot::empty;

// Releases the thread's node when the thread ends; later draws on the
// thread (from other thread-exit code) use the shared generator.
struct ThreadEnd {
  bool armed = false;
  ~ThreadEnd() {
    if (t_slot == Slot::live) release(t_node);
    t_node = nullptr;
    t_slot = Slot::ended;
  }
};
thread_local ThreadEnd t_end;

Slot thread_slot() noexcept { return t_slot; }
Node* thread_node() noexcept { return t_node; }

void set_thread_node(Node* n) noexcept {
  t_end.armed = true;
  t_node = n;
  t_slot = Slot::live;
}
#endif

// Constant-initialised where fork() exists (static_init.h), so no
// first-use guard exists that a fork() on another thread could leave
// half-taken in the child, and never destroyed, so thread-exit code and
// static destructors still find it.
union RegistryHolder {
  ZARVO_CONSTEXPR_INIT RegistryHolder() noexcept : registry() {}
  ~RegistryHolder() {}
  Registry registry;
};

ZARVO_CONSTINIT RegistryHolder registry_holder;

Registry& Registry::instance() noexcept { return registry_holder.registry; }

#if !defined(_WIN32)
// The shared generator's lock and the registry's are held across fork(),
// so the child never inherits either taken by a thread it does not have.
// The child drops the nodes of the threads it does not have and wipes its
// own thread's generator.
void before_fork() noexcept {
  SharedYarrow::instance().lock_for_fork();
  Registry::instance().mutex.lock();
}

void after_fork_in_parent() noexcept {
  Registry::instance().mutex.unlock();
  SharedYarrow::instance().unlock_after_fork(false);
}

void after_fork_in_child() noexcept {
  Registry& registry = Registry::instance();
  Node* mine = thread_slot() == Slot::live ? thread_node() : nullptr;
  for (Node* p = registry.head(); p != nullptr;) {
    Node* next = p->next;
    if (p != mine) {
      registry.retire(p);
      p->secrets->stream.wipe();
      unmap_pages(p, node_bytes());
    }
    p = next;
  }
  if (mine != nullptr) {
    mine->secrets->stream.wipe();
    mine->secrets->keyed = false;
  }
  registry.mutex.unlock();
  SharedYarrow::instance().unlock_after_fork(true);
}

// Registered while the library is loaded, before any call can draw.
[[maybe_unused]] const int fork_handlers_registered =
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
#endif

Node* create_node() noexcept {
  Registry& r = Registry::instance();
  const std::size_t page = node_bytes() / 2;
  void* base = map_pages(2 * page);
  if (base == nullptr) return nullptr;
  auto* n = new (base) Node();
  void* secret_page = static_cast<unsigned char*>(base) + page;
  n->secrets = new (secret_page) Secrets{};
#if !defined(_WIN32)
#if defined(MADV_DONTDUMP)
  madvise(secret_page, page, MADV_DONTDUMP);
#endif
#if defined(MADV_WIPEONFORK)
  n->check_pid = madvise(secret_page, page, MADV_WIPEONFORK) != 0;
#else
  n->check_pid = true;
#endif
  n->pid = getpid();
#endif
  std::lock_guard<std::mutex> lock(r.mutex);
  r.link(n);
  return n;
}

// The calling thread's node, made on first use; null when the thread
// cannot have one.
Node* current() noexcept {
  const Slot slot = thread_slot();
  if (slot == Slot::live) return thread_node();
  if (slot == Slot::ended) return nullptr;
  Node* n = create_node();
  if (n == nullptr) return nullptr;
  set_thread_node(n);
  return n;
}

// Keys the thread's generator from the shared one if it has no key yet (a
// new thread, or a child after fork).
void ensure_keyed(Node* n) {
  Secrets& s = *n->secrets;
#if !defined(_WIN32)
  if (n->check_pid && n->pid != getpid()) {
    s.stream.wipe();
    s.keyed = false;
    n->pid = getpid();
  }
#endif
  if (s.keyed) return;
  uint8_t seed[RandomStream::kSeedBytes];
  SharedYarrow::instance().draw(seed, sizeof seed);
  s.stream.seed(seed);
  secure_wipe(seed, sizeof seed);
  s.keyed = true;
}

}  // namespace

void draw(uint8_t* out, std::size_t n) {
  Node* node = current();
  if (node == nullptr) {
    SharedYarrow::instance().draw(out, n);
    return;
  }
  ensure_keyed(node);
  node->secrets->stream.generate(out, n);
}

void collector_start() {
  Node* node = current();
  if (node == nullptr) {
    Registry& r = Registry::instance();
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.count_start();
    }
    SharedYarrow::instance().reseed();
    return;
  }
  bump(node->starts);
  node->open.fetch_add(1, std::memory_order_relaxed);
  ensure_keyed(node);

  struct Fresh {
    uint8_t bytes[kFreshBytes];
    ~Fresh() { secure_wipe(bytes, sizeof bytes); }
  } fresh;
  os_entropy(fresh.bytes, sizeof fresh.bytes);
  node->secrets->stream.absorb(fresh.bytes, sizeof fresh.bytes);
}

void collector_stop() noexcept {
  Node* node = thread_slot() == Slot::live ? thread_node() : nullptr;
  if (node != nullptr) {
    bump(node->stops);
    if (take_one(node->open)) return;
  }
  Registry& r = Registry::instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (node == nullptr) r.count_stop();
  r.take_any();
}

CollectorCounts collector_counts() noexcept {
  Registry& r = Registry::instance();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.counts();
}

#if defined(_WIN32)
void thread_detach() noexcept {
  if (tls_index.load(std::memory_order_acquire) == TLS_OUT_OF_INDEXES) return;
  if (thread_slot() == Slot::live) release(thread_node());
  TlsSetValue(tls_slot(), ended_mark());
}

void process_detach(bool process_ending) noexcept {
  Registry& r = Registry::instance();
  // When the process ends, Windows has already stopped every other thread,
  // perhaps one that held the lock; nothing else can draw by then.
  if (!process_ending) r.mutex.lock();
  while (Node* n = r.head()) {
    r.retire(n);
    n->secrets->stream.wipe();
    unmap_pages(n, node_bytes());
  }
  if (!process_ending) r.mutex.unlock();
  const DWORD slot = tls_index.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
  if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
}
#endif

}  // namespace zarvo::thread_random
