/*
 * Turns a numeric UI error code into a modal message box and then ends the process. AppError gets
 * its message from app_error_text, shows it, runs the exit hook if one is set and calls std::exit.
 * The pointer to the current UI host is also kept here; it is stored and handed out but never
 * deleted.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/msgbox.h"
#include "ui_host.h"

namespace {

constexpr const char* kIntro = "Please write down the following data and contact Brackmoor Technical Support:";
constexpr const char* kCaption = "Q-17 II Application Error";

// A code is an index into this table, so entries must keep their places: AppError(18) shows
// "EditControl::Read() failed".
constexpr const char* kTexts[48] = {
    "Unexpected failure",
    "Failed to register window",
    "Failed to create window",
    "Resolution is small",
    "New Link failed",
    "New Flic* list failed",
    "GFXBitmapArray loading failed",
    "New GFXBuffer failed",
    "GFXFont loading failed",
    "New GFXSurface failed",
    "New GFXPalette failed",
    "New ViewManager failed",
    "New Flic buffer failed",
    "Flic file failure",
    "New GfxBitmap failed",
    "Invalid Flic frame",
    "Group constructor failed",
    "Group::Read() quantity invalid",
    "EditControl::Read() failed",
    "Invalid listId",
    "Invalid groupId",
    "Invalid groupId",
    "TextSize() read failed",
    "ViewManager constructor failed",
    "ViewManager destructor failed",
    "ViewManager::ChangeView() failed",
    "MainView::Load() failed",
    "FlyOneMissionView::Load() failed",
    "StartCampaignView::Load() failed",
    "ContinueCampaignView::Load() failed",
    "BestCampaignView::Load() failed",
    "MissionSetView::Load() failed",
    "VehiclePreviewView::Load() failed",
    "PreferencesView::Load() failed",
    "ContinueCampaignViewView::Load() failed",
    "BestCampaignViewView::Load() failed",
    "BestMissionViewView::Load() failed",
    "BriefingView::Load() failed",
    "DefaultLoadoutView::Load() failed",
    "DefaultZoomView::Load() failed",
    "CustomLoadoutView::Load() failed",
    "CustomZoomView::Load() failed",
    "MissionSummaryView::Load() failed",
    "MusicView::Load() failed",
    "New App failed",
    "Main flic load failed",
    "",
    "",
};

AppErrorExit g_exit = nullptr;
UIHost* g_host = nullptr;
char g_text[128];

}  // namespace

UIHost* ui_host() { return g_host; }
void set_ui_host(UIHost* host) { g_host = host; }

const char* app_error_text(std::int32_t code) {
  // Negative codes and codes from 48 up fall back to entry 0.
  const char* entry = code >= 0 && code < 48 ? kTexts[code] : kTexts[0];
  // One shared buffer holds the result, so the next call overwrites it. The intro takes 77
  // characters and the newlines 2, leaving 48 for the entry before snprintf cuts it.
  std::snprintf(g_text, sizeof g_text, "%s\n\n%s", kIntro, entry);
  return g_text;
}

void set_app_error_exit(AppErrorExit ending) { g_exit = ending; }

void AppError(std::int32_t code) {
  (void)platform::message_box(kCaption, app_error_text(code), platform::MB_SYSTEMMODAL | platform::MB_ICONERROR);
  // If the hook returns, the process still ends with status 1.
  if (g_exit != nullptr) g_exit(code);
  std::exit(1);
}
