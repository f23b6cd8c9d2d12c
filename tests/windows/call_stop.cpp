#include "tests/windows/call_stop.hpp"

#include <map>
#include <set>
#include <stdexcept>

namespace windows_test {

namespace {

// Long enough for a busy machine; a program that sends no event for this
// long is stuck, and the run fails.
constexpr DWORD event_wait_ms = 60000;
constexpr unsigned char breakpoint = 0xCC;
constexpr DWORD trap_flag = 0x100;

[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

bool write_byte(HANDLE process, void *address, unsigned char byte) {
    DWORD protection = 0;
    if (!::VirtualProtectEx(process, address, 1, PAGE_EXECUTE_READWRITE, &protection)) return false;
    const bool written = ::WriteProcessMemory(process, address, &byte, 1, nullptr) != 0;
    ::VirtualProtectEx(process, address, 1, protection, &protection);
    ::FlushInstructionCache(process, address, 1);
    return written;
}

} // namespace

std::wstring HeldCall::first_text() const {
    std::wstring text;
    auto at = static_cast<DWORD64>(registers.Rcx);
    for (wchar_t unit = 0;; at += sizeof unit) {
        if (!::ReadProcessMemory(process, reinterpret_cast<const void *>(at), &unit, sizeof unit, nullptr) ||
            unit == 0)
            return text;
        text += unit;
    }
}

// The debugger's side: the program's events, one at a time, each answered
// before the next is awaited.
class Debugging {
  public:
    explicit Debugging(const PROCESS_INFORMATION &process) : process_(process) {}

    // The next event, after the one before was answered with `status_`.
    // Threads, modules and the end are kept track of here; exceptions are
    // left to the program unless the caller answers otherwise.
    const DEBUG_EVENT &next() {
        answer();
        if (!::WaitForDebugEvent(&event_, event_wait_ms)) fail("WaitForDebugEvent");
        pending_ = true;
        status_ = DBG_CONTINUE;
        switch (event_.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event_.u.CreateProcessInfo.hFile) ::CloseHandle(event_.u.CreateProcessInfo.hFile);
            threads_[event_.dwThreadId] = event_.u.CreateProcessInfo.hThread;
            break;
        case CREATE_THREAD_DEBUG_EVENT: threads_[event_.dwThreadId] = event_.u.CreateThread.hThread; break;
        case EXIT_THREAD_DEBUG_EVENT: threads_.erase(event_.dwThreadId); break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event_.u.LoadDll.hFile) ::CloseHandle(event_.u.LoadDll.hFile);
            modules_.insert(event_.u.LoadDll.lpBaseOfDll);
            break;
        case EXIT_PROCESS_DEBUG_EVENT: ended_ = true; break;
        case EXCEPTION_DEBUG_EVENT: status_ = DBG_EXCEPTION_NOT_HANDLED; break;
        default: break;
        }
        return event_;
    }
    void answer_handled() { status_ = DBG_CONTINUE; }
    void answer() {
        if (pending_) ::ContinueDebugEvent(event_.dwProcessId, event_.dwThreadId, status_);
        pending_ = false;
    }
    bool ended() const { return ended_; }
    bool loaded(void *module) const { return modules_.count(module) > 0; }
    HANDLE process() const { return process_.hProcess; }
    HANDLE thread(DWORD id) const {
        const auto it = threads_.find(id);
        if (it == threads_.end()) throw std::runtime_error("no such thread in the program");
        return it->second;
    }
    // Runs the program's events until thread `id` ended, or the program.
    void until_thread_ends(DWORD id) {
        while (!ended()) {
            const DEBUG_EVENT &event = next();
            if (event.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT && event.dwThreadId == id) return;
        }
    }

  private:
    PROCESS_INFORMATION process_;
    DEBUG_EVENT event_{};
    bool pending_ = false;
    DWORD status_ = DBG_CONTINUE;
    bool ended_ = false;
    std::map<DWORD, HANDLE> threads_;
    std::set<void *> modules_;
};

void HeldProgram::kill() {
    ::TerminateProcess(debugging_.process(), 1);
    while (!debugging_.ended()) debugging_.next();
}

bool HeldProgram::ended() const { return debugging_.ended(); }

void HeldProgram::deliver_console_event(DWORD event) {
    // The routine the console starts a thread at for each event, in the
    // same module at the same place in every process.
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    if (!found) fail("CtrlRoutine");
    // Through void (*)(), which stands for any function type.
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(found));
    const HANDLE held = debugging_.thread(thread_);
    if (::SuspendThread(held) == static_cast<DWORD>(-1)) fail("SuspendThread");
    DWORD id = 0;
    const HANDLE handler = ::CreateRemoteThread(debugging_.process(), nullptr, 0, routine,
                                                reinterpret_cast<void *>(static_cast<DWORD_PTR>(event)), 0, &id);
    if (!handler) fail("CreateRemoteThread");
    ::CloseHandle(handler);
    debugging_.answer();
    debugging_.until_thread_ends(id);
    if (!debugging_.ended()) ::ResumeThread(held);
}

HeldRun run_held(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
                 const std::string &input, const char *function, const std::function<bool(const HeldCall &)> &picks,
                 const std::function<void(HeldProgram &)> &at_stop) {
    // The function in this process, and the module it lives in, which the
    // program loads at the same address.
    void *const address = reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), function));
    HMODULE module = nullptr;
    if (!address ||
        !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        fail(std::string("the address of ") + function);
    HeldRun held;
    std::string failure;
    try {
        held.outcome = run_started(
            program, arguments, folder, input, DEBUG_ONLY_THIS_PROCESS, [&](const PROCESS_INFORMATION &process) {
                Debugging debugging(process);
                unsigned char original = 0;
                bool planted = false;
                DWORD stepping = 0; // a thread let past the breakpoint, one instruction on
                try {
                    while (!debugging.ended()) {
                        const DEBUG_EVENT &event = debugging.next();
                        if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && !planted && !held.stopped &&
                            debugging.loaded(module)) {
                            if (!::ReadProcessMemory(process.hProcess, address, &original, 1, nullptr) ||
                                !write_byte(process.hProcess, address, breakpoint))
                                fail("the breakpoint");
                            planted = true;
                        }
                        if (event.dwDebugEventCode != EXCEPTION_DEBUG_EVENT) continue;
                        const EXCEPTION_RECORD &exception = event.u.Exception.ExceptionRecord;
                        if (exception.ExceptionCode == EXCEPTION_SINGLE_STEP && event.dwThreadId == stepping) {
                            write_byte(process.hProcess, address, breakpoint);
                            stepping = 0;
                            debugging.answer_handled();
                            continue;
                        }
                        if (exception.ExceptionCode != EXCEPTION_BREAKPOINT) continue;
                        // The loader's own breakpoint, and any but ours, are
                        // passed over.
                        debugging.answer_handled();
                        if (!planted || exception.ExceptionAddress != address) continue;
                        // Back to the call's first instruction, as it was.
                        const HANDLE thread = debugging.thread(event.dwThreadId);
                        // Only the registers of control are set again: the
                        // others stay exactly as the program has them.
                        alignas(16) CONTEXT registers{};
                        registers.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
                        if (!::GetThreadContext(thread, &registers)) fail("GetThreadContext");
                        registers.ContextFlags = CONTEXT_CONTROL;
                        registers.Rip = reinterpret_cast<DWORD64>(address);
                        write_byte(process.hProcess, address, original);
                        const bool picked = picks(HeldCall{process.hProcess, registers});
                        // Not this call: one instruction on, then the
                        // breakpoint again.
                        if (!picked) registers.EFlags |= trap_flag;
                        if (!::SetThreadContext(thread, &registers)) fail("SetThreadContext");
                        if (!picked) {
                            stepping = event.dwThreadId;
                            continue;
                        }
                        planted = false;
                        held.stopped = true;
                        HeldProgram program_held(debugging, event.dwThreadId);
                        at_stop(program_held);
                        break;
                    }
                    if (!debugging.ended()) {
                        // Let go, the program goes on as if never held: its
                        // breaks and error stops are C++ exceptions, and
                        // under Wine a debugged program's exceptions end in
                        // an access violation after the first few.
                        debugging.answer();
                        if (!::DebugActiveProcessStop(process.dwProcessId)) fail("DebugActiveProcessStop");
                        return ::WaitForSingleObject(process.hProcess, event_wait_ms) == WAIT_OBJECT_0;
                    }
                    debugging.answer();
                    return true;
                } catch (const std::exception &error) {
                    // A debugged program ends only once its debugger has seen
                    // its threads out.
                    failure = error.what();
                    ::TerminateProcess(process.hProcess, 124);
                    try {
                        while (!debugging.ended()) debugging.next();
                        debugging.answer();
                    } catch (const std::exception &) {
                        // Stuck beyond ending: the run has failed already.
                    }
                    return false;
                }
            });
    } catch (const std::runtime_error &) {
        if (failure.empty()) throw;
        throw std::runtime_error(program + ", held at " + function + ": " + failure);
    }
    return held;
}

} // namespace windows_test
