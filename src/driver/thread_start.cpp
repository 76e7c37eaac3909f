// SPDX-License-Identifier: MIT
#include "driver/thread_start.h"

#include <dirent.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(_OPENMP)
#include <omp.h>
#endif

#include "driver/driver.h"

namespace {

// A stack size as the OpenMP runtime reads it from the variable `name`; false when it is not set
// or not valid (the runtime then keeps the default too).
bool stack_size_from(const char* name, uint64_t* bytes) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    int shift = 10;
    if (*end != '\0') {
        switch (std::tolower(static_cast<unsigned char>(*end))) {
        case 'b':
            shift = 0;
            break;
        case 'k':
            break;
        case 'm':
            shift = 20;
            break;
        case 'g':
            shift = 30;
            break;
        default:
            return false;
        }
        ++end;
        while (std::isspace(static_cast<unsigned char>(*end))) ++end;
        if (*end != '\0') return false;
    }
    if (((value << shift) >> shift) != value) return false;
    *bytes = value << shift;
    return true;
}

// The attributes the OpenMP runtime gives its threads: the stack size it reads from the
// environment, where the system takes it.
void worker_attributes(pthread_attr_t* attr) {
    pthread_attr_init(attr);
    uint64_t bytes = 0;
    if (stack_size_from("OMP_STACKSIZE", &bytes) || stack_size_from("GOMP_STACKSIZE", &bytes))
        (void)pthread_attr_setstacksize(attr, static_cast<std::size_t>(bytes));
}

// The test's threads wait together until every one that could be made is there, so that they
// take their resources at the same time, as the runtime's workers will.
struct gathering {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t released = PTHREAD_COND_INITIALIZER;
    bool go = false;
};

extern "C" void* wait_for_release(void* arg) {
    auto* g = static_cast<gathering*>(arg);
    pthread_mutex_lock(&g->lock);
    while (!g->go) pthread_cond_wait(&g->released, &g->lock);
    pthread_mutex_unlock(&g->lock);
    return nullptr;
}

// How many of `wanted` threads can be had at once; the first failure's error in *error.
int32_t threads_to_be_had(int32_t wanted, int* error) {
    pthread_attr_t attr;
    worker_attributes(&attr);
    gathering g;
    std::vector<pthread_t> made;
    made.reserve(static_cast<std::size_t>(wanted));
    *error = 0;
    for (int32_t k = 0; k < wanted; ++k) {
        pthread_t t;
        *error = pthread_create(&t, &attr, wait_for_release, &g);
        if (*error != 0) break;
        made.push_back(t);
    }
    pthread_mutex_lock(&g.lock);
    g.go = true;
    pthread_cond_broadcast(&g.released);
    pthread_mutex_unlock(&g.lock);
    for (const pthread_t t : made) pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    return static_cast<int32_t>(made.size());
}

#if defined(_OPENMP)
// Has the OpenMP runtime make its team of `threads` now. The region does something, as the
// compiler drops an empty one, and with it the team.
void make_team(int32_t threads) {
    int32_t team = 0;
#pragma omp parallel num_threads(threads)
    {
#pragma omp single
        team = omp_get_num_threads();
    }
    (void)team;
}
#endif

// The threads of this process (/proc/self/task); -1 where they cannot be counted.
int32_t process_threads() {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    int32_t count = 0;
    while (const dirent* e = readdir(dir)) count += e->d_name[0] != '.';
    closedir(dir);
    return count;
}

} // namespace

uint64_t driver_thread_stack_bytes() {
    pthread_attr_t attr;
    worker_attributes(&attr);
    std::size_t bytes = 0;
    if (pthread_attr_getstacksize(&attr, &bytes) != 0 || bytes == 0) {
        // The attributes of a new set name no size: the process's default for new threads.
        pthread_attr_t defaults;
        if (pthread_getattr_default_np(&defaults) == 0) {
            (void)pthread_attr_getstacksize(&defaults, &bytes);
            pthread_attr_destroy(&defaults);
        }
    }
    pthread_attr_destroy(&attr);
    return bytes;
}

int32_t driver_start_threads(int32_t threads) {
#if defined(_OPENMP)
    if (threads <= 1) return 1;
    int error = 0;
    const int32_t workers = threads_to_be_had(threads - 1, &error);
    if (workers < threads - 1) {
        driver_warn("only %d of %d threads started (%s)", workers + 1, threads,
                    std::strerror(error));
        threads = workers + 1;
    }
    // The runtime's team, made now: every parallel region of the run takes its threads from it.
    make_team(threads);
    return threads;
#else
    // Without OpenMP every operation runs on the calling thread: there is nothing to start.
    return threads;
#endif
}

int32_t driver_grow_threads(int32_t team, int32_t threads) {
#if defined(_OPENMP)
    if (threads <= 1 || threads <= team) return threads;
    // The threads the team has, the calling thread among them: at most `team`, and at most the
    // process's threads (fewer where a step took fewer than its count; the progress line's
    // thread is one of them). One where they cannot be counted, so that the test asks for all.
    const int32_t counted = process_threads();
    const int32_t there = std::clamp(std::min(counted < 0 ? 1 : counted, team), 1, threads);
    int error = 0;
    threads = there + threads_to_be_had(threads - there, &error);
    make_team(threads);
    return threads;
#else
    (void)team;
    return threads;
#endif
}
