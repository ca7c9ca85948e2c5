#include "platform/process.h"

#include <windows.h>

#include <cwchar>

#include "platform/command_line.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

class ChildProcessImpl : public ChildProcess {
 public:
  ChildProcessImpl(HANDLE process, HANDLE job, DWORD id) : process_(process), job_(job), id_(id) {}
  ~ChildProcessImpl() override {
    CloseHandle(process_);
    if (job_) CloseHandle(job_);
  }

  std::optional<int> Wait(int timeout_ms) override {
    if (exit_code_) return exit_code_;
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (WaitForSingleObject(process_, wait) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return std::nullopt;
    exit_code_ = static_cast<int>(code);
    return exit_code_;
  }

  bool Running() override { return !Wait(0).has_value(); }

  // Windows has no polite request to a program without a window, so both ways end it at once.
  void Terminate(bool) override {
    if (exit_code_) return;
    if (job_) {
      TerminateJobObject(job_, 1);
    } else {
      TerminateProcess(process_, 1);
    }
  }

  int Id() const override { return static_cast<int>(id_); }
  // Handles fit in 32 bits on 64-bit Windows (they are shared with 32-bit processes), so the
  // process handle travels as an int: HANDLE(intptr_t(WaitHandle())).
  int WaitHandle() const override { return static_cast<int>(reinterpret_cast<intptr_t>(process_)); }

 private:
  HANDLE process_;
  HANDLE job_;  // the child's group, when it has one of its own
  DWORD id_;
  std::optional<int> exit_code_;
};

// This process's environment with the extra entries put over it, as a CreateProcessW block.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) entries.emplace_back(e);
    FreeEnvironmentStringsW(block);
  }
  // Names are case-blind; an entry such as "=C:=C:\x" starts with its separator.
  auto name_of = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
  for (const auto& text : extra) {
    std::wstring entry = Widen(text);
    const std::wstring name = name_of(entry);
    std::erase_if(entries, [&](const std::wstring& e) {
      const std::wstring other = name_of(e);
      return CompareStringOrdinal(other.data(), static_cast<int>(other.size()), name.data(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    });
    entries.push_back(std::move(entry));
  }
  std::wstring out;
  for (const auto& e : entries) {
    out += e;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

// A job that ends with TerminateJobObject, for a child whose whole group is to be ended.
HANDLE GroupFor(HANDLE process) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job && !AssignProcessToJobObject(job, process)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

std::unique_ptr<ChildProcess> SpawnProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const SpawnOptions& options, std::string* error,
                                           int* error_code) {
  const std::wstring application = Widen(program);
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::wstring command_line = Widen(JoinArguments(all));
  const std::wstring folder = Widen(options.working_folder);
  std::wstring environment;
  DWORD flags = 0;
  if (!options.environment.empty()) {
    environment = EnvironmentBlock(options.environment);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  // Suspended until it is in its group, so that nothing it starts escapes the group.
  if (options.new_process_group) flags |= CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags,
                      environment.empty() ? nullptr : environment.data(),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    const DWORD code = GetLastError();
    if (error) *error = SystemErrorText(code);
    if (error_code) *error_code = static_cast<int>(code);
    return nullptr;
  }
  HANDLE job = nullptr;
  if (options.new_process_group) {
    job = GroupFor(info.hProcess);
    ResumeThread(info.hThread);
  }
  CloseHandle(info.hThread);
  return std::make_unique<ChildProcessImpl>(info.hProcess, job, info.dwProcessId);
}

std::string FindOnPath(const std::string& name) {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0 || name.empty()) return {};
  std::wstring list(size, L'\0');
  list.resize(GetEnvironmentVariableW(L"PATH", list.data(), size));
  const std::wstring wide = Widen(name);
  // A bare name is also tried as a program, as the command prompt does.
  const bool has_extension = wide.find(L'.') != std::wstring::npos;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    for (const std::wstring& candidate :
         {dir + wide, has_extension ? std::wstring() : dir + wide + L".exe"}) {
      if (candidate.empty()) continue;
      const DWORD a = GetFileAttributesW(candidate.c_str());
      if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return Narrow(candidate);
    }
  }
  return {};
}

}  // namespace platform
