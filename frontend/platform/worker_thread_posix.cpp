#include <pthread.h>

#include <new>

#include "platform/worker_thread.h"

namespace platform {

struct WorkerThread::Impl {
    pthread_t thread;
    Procedure procedure;
    void* argument;
};

namespace {

void* ThreadEntry(void* context) {
    auto* impl = static_cast<WorkerThread::Impl*>(context);
    impl->procedure(impl->argument);
    return nullptr;
}

}  // namespace

WorkerThread::~WorkerThread() { Wait(); }

bool WorkerThread::Start(Procedure procedure, void* argument) {
    Wait();
    m_impl = new (std::nothrow) Impl{{}, procedure, argument};
    if (m_impl == nullptr) return false;
    if (pthread_create(&m_impl->thread, nullptr, ThreadEntry, m_impl) != 0) {
        delete m_impl;
        m_impl = nullptr;
        return false;
    }
    m_running = true;
    return true;
}

void WorkerThread::Wait() {
    if (m_running) pthread_join(m_impl->thread, nullptr);
    m_running = false;
    delete m_impl;
    m_impl = nullptr;
}

}  // namespace platform
