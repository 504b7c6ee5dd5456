// Windows: the worker is created suspended, then resumed, and waited for
// without time limit.
#include <windows.h>

#include <new>

#include "platform/worker_thread.h"

namespace platform {

struct WorkerThread::Impl {
    HANDLE thread;
    Procedure procedure;
    void* argument;
};

namespace {

DWORD WINAPI ThreadEntry(void* context) {
    auto* impl = static_cast<WorkerThread::Impl*>(context);
    impl->procedure(impl->argument);
    return 0;
}

}  // namespace

WorkerThread::~WorkerThread() { Wait(); }

bool WorkerThread::Start(Procedure procedure, void* argument) {
    Wait();
    m_impl = new (std::nothrow) Impl{nullptr, procedure, argument};
    if (m_impl == nullptr) return false;
    m_impl->thread = CreateThread(nullptr, 0, &ThreadEntry, m_impl, CREATE_SUSPENDED, nullptr);
    if (m_impl->thread == nullptr) {
        delete m_impl;
        m_impl = nullptr;
        return false;
    }
    if (ResumeThread(m_impl->thread) == static_cast<DWORD>(-1)) {
        // It never ran: end it, so that nothing of its segment is done.
        TerminateThread(m_impl->thread, 1);
        CloseHandle(m_impl->thread);
        delete m_impl;
        m_impl = nullptr;
        return false;
    }
    m_running = true;
    return true;
}

void WorkerThread::Wait() {
    if (m_running) {
        WaitForSingleObject(m_impl->thread, INFINITE);
        CloseHandle(m_impl->thread);
    }
    m_running = false;
    delete m_impl;
    m_impl = nullptr;
}

}  // namespace platform
