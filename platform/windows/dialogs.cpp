// The choosers are the system's file-open dialog (IFileOpenDialog), in file or folder mode.
#include "platform/dialogs.h"

#include <windows.h>
// after windows.h
#include <shobjidl.h>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// COM for this thread as the dialog needs it; undone at the end only if it was done here.
class ComForDialogs {
 public:
  ComForDialogs() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    started_here_ = SUCCEEDED(hr);
  }
  ~ComForDialogs() {
    if (started_here_) CoUninitialize();
  }
  ComForDialogs(const ComForDialogs&) = delete;
  ComForDialogs& operator=(const ComForDialogs&) = delete;

 private:
  bool started_here_ = false;
};

template <class T>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (p_) p_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

ChooserAnswer Choose(const std::string& title, const std::vector<FileFilter>* filters,
                     uint64_t owner_window) {
  using Kind = ChooserAnswer::Kind;
  ComForDialogs com;
  ComPointer<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.out())))) {
    return {Kind::kNoChooser, {}};
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM;
  if (!filters) options |= FOS_PICKFOLDERS;
  dialog->SetOptions(options);
  dialog->SetTitle(Widen(title).c_str());
  std::vector<std::wstring> texts;
  std::vector<COMDLG_FILTERSPEC> specs;
  if (filters && !filters->empty()) {
    texts.reserve(filters->size() * 2);  // no reallocation: specs point into texts
    for (const FileFilter& f : *filters) {
      texts.push_back(Widen(f.label));
      texts.push_back(Widen(f.pattern));
      specs.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  }
  const HRESULT shown = dialog->Show(reinterpret_cast<HWND>(static_cast<uintptr_t>(owner_window)));
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {Kind::kCancelled, {}};
  if (FAILED(shown)) return {Kind::kNoChooser, {}};
  ComPointer<IShellItem> item;
  if (FAILED(dialog->GetResult(item.out())) || !item) return {Kind::kNoChooser, {}};
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) {
    return {Kind::kNoChooser, {}};
  }
  std::string out = Narrow(path);
  CoTaskMemFree(path);
  return {Kind::kChosen, std::move(out)};
}

}  // namespace

ChooserAnswer ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                               uint64_t owner_window) {
  return Choose(title, &filters, owner_window);
}

ChooserAnswer ChooseFolder(const std::string& title, uint64_t owner_window) {
  return Choose(title, nullptr, owner_window);
}

}  // namespace platform
