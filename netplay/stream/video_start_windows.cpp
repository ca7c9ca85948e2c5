#include <objbase.h>
// after objbase.h
#include <mfapi.h>

#include "netplay/stream/video_encoder.h"

namespace netplay {

// COM in the multi-threaded apartment (a thread already in another one counts as started) and
// Media Foundation in its light mode; neither is ever undone.
bool StartVideoCoding() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
  return SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE));
}

}  // namespace netplay
