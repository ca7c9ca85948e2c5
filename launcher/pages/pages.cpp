// The frame of every page: the sidebar, the notice and the page switching.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/pages/column.h"
#include "launcher/pages/host_page.h"
#include "launcher/pages/nav_pressed.h"
#include "launcher/pages/page_keys.h"
#include "launcher/pages/play_page.h"
#include "launcher/pages/settings_page.h"
#include "launcher/pages/theme.h"
#include "launcher/settings/folders.h"

namespace launcher {
namespace {

constexpr float kSidebarWidth = 250;
constexpr const char* kPageLabels[kPageCount] = {"Play", "Host online", "Join online", "Settings"};

void CentredText(ImFont* font, const ImVec4& colour, const char* text, float width) {
  ImGui::PushFont(font);
  ImGui::SetCursorPosX((width - ImGui::CalcTextSize(text).x) * 0.5f);
  ImGui::TextColored(colour, "%s", text);
  ImGui::PopFont();
}

// The pieces on as few lines as fit the width less a margin on each side (a piece never
// breaks), each line centred, the last one ending at bottom: with a font wider than the one it
// was sized for, the text does not run past the edges.
void CentredPieces(ImFont* font, const ImVec4& colour, const std::vector<std::string>& pieces,
                   float width, float margin, float bottom) {
  ImGui::PushFont(font);
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    const std::string longer = lines.empty() ? piece : lines.back() + " " + piece;
    if (!lines.empty() && ImGui::CalcTextSize(longer.c_str()).x <= width - 2 * margin) {
      lines.back() = longer;
    } else {
      lines.push_back(piece);
    }
  }
  ImGui::SetCursorPosY(bottom - ImGui::GetTextLineHeightWithSpacing() *
                                    static_cast<float>(lines.size() - 1));
  for (const std::string& line : lines) {
    ImGui::SetCursorPosX((width - ImGui::CalcTextSize(line.c_str()).x) * 0.5f);
    ImGui::TextColored(colour, "%s", line.c_str());
  }
  ImGui::PopFont();
}

}  // namespace

int Launcher::PageKeyStep() const {
  const ImGuiIO& io = ImGui::GetIO();
  int step = 0;
  if (NavPressed(ImGuiNavInput_FocusNext)) ++step;
  if (NavPressed(ImGuiNavInput_FocusPrev)) --step;
  if (io.KeyCtrl) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_PageDown), false)) ++step;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_PageUp), false)) --step;
  }
  return step;
}

void Launcher::DrawPages() {
  StartFrameDemand();
  OnlineFrameWork();
  installer_.CollectOutcome(*this);
  if (auto page = PageAfterKeys(settings.page, PageKeyStep(), PagesLocked())) {
    settings.page = *page;
    // The toolkit's own Page Up / Page Down move, asked for in this frame, would land after the
    // focus request and win: the new page's main button keeps the focus instead.
    ImGui::NavMoveRequestCancel();
    focus_request_ = true;
    SaveSettings();
  }
  game_files_.CheckWhenDue(GameDataFolder(settings, folder), ImGui::GetTime());

  const float s = dpi_scale;
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  // No padding at the bottom: the content column reaches into it, and the window must not
  // scroll.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {36 * s, 0});
  ImGui::Begin("##root", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar();
  // The sidebar reaches into the window's padding.
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  ImGui::PushClipRect(origin, {origin.x + size.x, origin.y + size.y}, false);
  DrawSidebar();
  DrawContent();
  ImGui::PopClipRect();
  focus_request_ = false;
  ImGui::End();
  EndFrameDemand();
}

void Launcher::DrawSidebar() {
  const float s = dpi_scale;
  const float width = kSidebarWidth * s;
  const float height = ImGui::GetWindowHeight();
  const ImVec2 origin = ImGui::GetWindowPos();
  ImGui::GetWindowDrawList()->AddRectFilledMultiColor(
      origin, {origin.x + width, origin.y + height}, IM_COL32(205, 45, 42, 255),
      IM_COL32(205, 45, 42, 255), IM_COL32(150, 18, 22, 255), IM_COL32(150, 18, 22, 255));

  ImGui::SetCursorPos({(width - 120 * s) * 0.5f, 28 * s});
  if (logo) {
    ImGui::Image(logo, {120 * s, 120 * s});
  } else {
    ImGui::Dummy({120 * s, 120 * s});
  }
  Gap(2);
  CentredText(Font(true, 30), {1, 1, 1, 1}, "QUINTORA", width);
  CentredText(Font(false, 15), {1, 0.88f, 0.86f, 1}, "Xbox 360 edition for PC", width);
  CentredText(Font(false, 13), {1, 0.78f, 0.76f, 1}, "v1.0.0", width);
  Gap(18);

  const bool locked = PagesLocked();
  ImGui::PushFont(Font(true, 18));
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, {0.0f, 0.5f});
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {20 * s, ImGui::GetStyle().FramePadding.y});
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  for (int page = 0; page < kPageCount; ++page) {
    const bool current = page == settings.page;
    if (current) {
      for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
        ImGui::PushStyleColor(c, kWindowBackground);
      }
      ImGui::PushStyleColor(ImGuiCol_Text, kRedText);
    } else {
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4{0, 0, 0, 0});
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4{1, 1, 1, 0.14f});
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4{1, 1, 1, 0.22f});
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4{1, 1, 1, 1});
    }
    ImGui::SetCursorPosX(16 * s);
    // Its own ID space: the Play page's main button has the label "Play" too.
    ImGui::PushID("sidebar");
    ImGui::BeginDisabled(locked && !current);
    if (ImGui::Button(kPageLabels[page], {width - 32 * s, 46 * s})) {
      focus_request_ = ImGui::GetIO().NavVisible;
      if (!current) {
        settings.page = page;
        SaveSettings();
      }
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::PopStyleColor(4);
  }
  ImGui::PopItemFlag();
  ImGui::PopStyleVar(3);
  ImGui::PopFont();

  CentredPieces(Font(false, 13), {1, 0.82f, 0.8f, 1},
                {"LB / RB", "or Ctrl+PgUp / PgDn:", "switch pages"}, width, 4 * s,
                ImGui::GetWindowHeight() - 34 * s);
}

void Launcher::DrawContent() {
  const float s = dpi_scale;
  const float edge = kColumnEdge * s;
  const ImVec2 top_left{(kSidebarWidth + 36) * s - edge, 30 * s - edge};
  ImGui::SetCursorPos(top_left);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {edge, edge});
  ImGui::BeginChild("##content",
                    {ImGui::GetWindowWidth() - 36 * s + edge - top_left.x,
                     ImGui::GetWindowHeight() - 30 * s + edge - top_left.y},
                    false, ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar();
  const float right = ColumnRight();
  ImGui::PushTextWrapPos(right);
  ImGui::PushFont(Font(false, 17));
  if (!notice.text.empty()) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float dismiss = ImGui::CalcTextSize("Dismiss").x + style.FramePadding.x * 2;
    ImGui::PushTextWrapPos(right - dismiss - style.ItemSpacing.x);
    ImGui::TextColored(notice.error ? kRedText : kGreenText, "%s", notice.text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::SameLine();
    if (ImGui::SmallButton("Dismiss")) notice.Clear();
    // A separator of the column's width (ImGui's own runs to the window's edge).
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine({at.x, at.y}, {ImGui::GetWindowPos().x + right, at.y},
                                        ImGui::GetColorU32(ImGuiCol_Separator), s);
    ImGui::Dummy({0, s});
    Gap(4);
  }
  if (installer_.chooser().IsOpen()) {
    installer_.chooser().Draw(dpi_scale, Font(true, 27));
  } else {
    DrawPage();
  }
  ImGui::PopFont();
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

void Launcher::DrawPage() {
  switch (settings.page) {
    case kPagePlay:
      DrawPlayPage(*this);
      break;
    case kPageHostOnline:
    case kPageJoinOnline:
      if (online.InLobby()) {
        lobby_screen_.Draw(*this);
      } else if (settings.page == kPageHostOnline) {
        DrawHostPage(*this);
      } else {
        join_page_.Draw(*this);
      }
      break;
    default:
      DrawSettingsPage(*this);
  }
}

void Launcher::PageHeading(const char* title, const char* description) {
  ImGui::PushFont(Font(true, 27));
  ImGui::TextUnformatted(title);
  ImGui::PopFont();
  if (description) ImGui::TextColored(kMutedText, "%s", description);
  Gap(8);
}

void Launcher::SectionHeading(const char* title) {
  ImGui::PushFont(Font(true, 15));
  ImGui::TextUnformatted(title);
  ImGui::PopFont();
}

void Launcher::Gap(float height) { ImGui::Dummy({0, height * dpi_scale}); }

bool Launcher::TakeFocusRequest() {
  const bool asked = focus_request_;
  focus_request_ = false;
  return asked;
}

bool Launcher::ActionButton(const char* label, bool enabled) {
  const float s = dpi_scale;
  ImGui::SetCursorPos(
      {ColumnRight() - 200 * s, std::max(ColumnBottom(s) - 50 * s, ImGui::GetCursorPosY())});
  ImGui::PushFont(Font(true, 19));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4{0.827f, 0.184f, 0.184f, 1});
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4{0.898f, 0.224f, 0.208f, 1});
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, kRedText);
  ImGui::PushStyleColor(ImGuiCol_Border, kRedText);
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4{1, 1, 1, 1});
  ImGui::BeginDisabled(!enabled);
  // The toolkit lets Space or the pad's A press a disabled button that has the focus, as this
  // one may have after a page switch: only an enabled one counts.
  const bool pressed = ImGui::Button(label, {200 * s, 50 * s}) && enabled;
  // The default focus, without the toolkit's scroll to it: a tall page opens at its top.
  const float scroll = ImGui::GetScrollY();
  ImGui::SetItemDefaultFocus();
  if (ImGui::GetCurrentWindow()->Appearing) ImGui::SetScrollY(scroll);
  if (focus_request_) {
    if (!ImGui::IsItemVisible()) ImGui::SetScrollHereY(1.0f);
    // The keyboard/gamepad cursor moves here and shows, so that A or Space presses the button.
    ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    ImGui::GetCurrentContext()->NavDisableHighlight = false;
    focus_request_ = false;
  }
  ImGui::EndDisabled();
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  return pressed;
}

}  // namespace launcher
