#include "ui/recording_ui_host.h"

#include <algorithm>
#include <chrono>

namespace vq::ui {

Rect RecordingCanvas::MeasureText(TextView text, const Rect& rect, unsigned format, const FontSpec& font) {
  int width = static_cast<int>(text.size()) * charWidth;
  if (format & text_format::kEllipsisFlags) width = std::min(width, rect.width());
  return {rect.left, rect.top, rect.left + width, rect.top + lineHeight};
}

RecordingUiHost::RecordingUiHost() = default;
RecordingUiHost::~RecordingUiHost() = default;

RecordedControl& RecordingUiHost::control(ControlId id) const { return controls_[id]; }

void RecordingUiHost::Init(WindowHandler& handler) {
  handler_ = &handler;
  destroyed = false;  // a window opened again on this host
  handler.AttachHost(this);
  handler.OnInit();
}

bool RecordingUiHost::Click(ControlId id) {
  const bool handled = handler_ && handler_->OnCommand(id, Notification::Clicked);
  if (!handled && (id == kIdOk || id == kIdCancel)) EndDialog(id);
  return handled;
}

void RecordingUiHost::Select(ControlId id, int index) {
  control(id).selected = index;
  if (handler_) handler_->OnCommand(id, Notification::SelectionChanged);
}

void RecordingUiHost::FireTimer(int timerId) {
  if (handler_ && timers_.count(timerId)) handler_->OnTimer(timerId);
}

std::intptr_t RecordingUiHost::Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::intptr_t result = 0;
  if (handler_) handler_->OnMessage(message, wParam, lParam, result);
  return result;
}

void RecordingUiHost::Close() {
  if (!handler_ || !handler_->OnClose()) EndDialog(kIdCancel);
}

void RecordingUiHost::Destroy() {
  if (destroyed) return;
  if (handler_) handler_->OnDestroy();
  destroyed = true;
  // The controls go with the window: their handlers, owned by the window's handler, are not
  // called again (a window opened on this host afterwards attaches its own).
  for (auto& [id, control] : controls_) control.handler = nullptr, control.listHandler = nullptr;
  timers_.clear();
  std::lock_guard lock(postMutex_);
  tasks_.clear();
}

int RecordingUiHost::RunPosted() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(postMutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

bool RecordingUiHost::WaitForPost(int timeoutMs) {
  std::unique_lock lock(postMutex_);
  return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !tasks_.empty(); });
}

void RecordingUiHost::Draw(ControlId id, RecordingCanvas& canvas, const DrawItem& item) {
  if (auto* h = control(id).handler) h->OnDraw(canvas, item);
}

int RecordingUiHost::TimerPeriod(int timerId) const {
  auto it = timers_.find(timerId);
  return it == timers_.end() ? 0 : it->second;
}

void RecordingUiHost::Show(ControlId id, bool shown) {
  if (id == kWindow) {
    ShowWindow(shown ? ShowMode::NoActivate : ShowMode::Hide);
    return;
  }
  control(id).shown = shown;
}

void RecordingUiHost::SetBounds(ControlId id, const Rect& bounds) {
  if (id == kWindow) windowRect_ = bounds;
  control(id).bounds = bounds;
  if (id != kWindow) {
    if (auto* h = control(id).handler) h->OnSize(bounds);
    if (auto* l = control(id).listHandler) l->OnListSize({bounds.width(), bounds.height()});
  } else if (handler_) {
    handler_->OnSize({ClientRect().width(), ClientRect().height()});
  }
}

Rect RecordingUiHost::ClientRect() const {
  return {0, 0, std::max(0, windowRect_.width() - frame.width), std::max(0, windowRect_.height() - frame.height)};
}

void RecordingUiHost::SetFocus(ControlId id) {
  if (focus_ >= 0) control(focus_).focused = false;
  focus_ = id;
  control(id).focused = true;
}

void RecordingUiHost::SetLinkEnabled(ControlId id, bool enabled) {
  control(id).enabled = enabled;
  control(id).linkEnabled = enabled;
}

void RecordingUiHost::SetProgressRange(ControlId id, int low, int high) {
  control(id).progressLow = low;
  control(id).progressHigh = high;
}

int RecordingUiHost::AddItem(ControlId id, TextView text, std::uintptr_t itemData) {
  auto& items = control(id).items;
  items.emplace_back(Text(text), itemData);
  return static_cast<int>(items.size()) - 1;
}

void RecordingUiHost::ClearItems(ControlId id) {
  control(id).items.clear();
  control(id).selected = -1;
  control(id).top = 0;
}

Text RecordingUiHost::ItemText(ControlId id, int index) const {
  const auto& items = control(id).items;
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index].first : Text();
}

std::uintptr_t RecordingUiHost::ItemData(ControlId id, int index) const {
  const auto& items = control(id).items;
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index].second : 0;
}

void RecordingUiHost::SetToolTip(ControlId id, TextView text, bool active) {
  control(id).toolTip = Text(text);
  control(id).toolTipActive = active;
}

void RecordingUiHost::ShowWindow(ShowMode mode) {
  static const char* const names[] = {"Hide", "Normal", "NoActivate", "Restore", "Minimize"};
  log.push_back(std::string("show ") + names[static_cast<int>(mode)]);
  switch (mode) {
    case ShowMode::Hide: visible = false; foreground = false; break;
    case ShowMode::Normal: visible = true; minimized = false; foreground = true; break;
    case ShowMode::NoActivate: visible = true; break;
    case ShowMode::Restore: visible = true; minimized = false; break;
    case ShowMode::Minimize: visible = true; minimized = true; foreground = false; break;
  }
}

void RecordingUiHost::BringToFront() {
  log.push_back("front");
  foreground = true;
}

void RecordingUiHost::EndDialog(std::intptr_t result) {
  log.push_back("end " + std::to_string(result));
  if (!endResult) endResult = result;
}

void RecordingUiHost::SetTimer(int timerId, int periodMs) {
  timers_[timerId] = periodMs;
  armedTimers.emplace_back(timerId, periodMs);
}

void RecordingUiHost::Post(std::function<void()> task) {
  {
    std::lock_guard lock(postMutex_);
    if (destroyed) return;
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

int RecordingUiHost::ShowMessageBox(TextView text, TextView caption, unsigned kind) {
  messageBoxes.push_back({Text(text), Text(caption), kind});
  return messageBoxAnswer;
}

std::intptr_t RecordingUiHost::RunModal(int templateId, WindowHandler& handler) {
  log.push_back("modal " + std::to_string(templateId));
  modalTemplates.push_back(templateId);
  auto dialog = std::make_unique<RecordingUiHost>();
  auto& d = *dialog;
  d.owner = this;
  children.push_back(std::move(dialog));
  if (modal) return modal(templateId, d, handler);
  d.Init(handler);
  const auto result = d.endResult.value_or(0);
  d.Destroy();
  return result;
}

std::unique_ptr<UiHost> RecordingUiHost::CreateChild(int templateId, ControlId parent, WindowHandler& handler) {
  auto child = std::make_unique<RecordingUiHost>();
  child->owner = this;
  child->Init(handler);
  return child;
}

bool RecordingUiHost::OpenAddress(TextView url) {
  openedAddresses.emplace_back(url);
  return openAddressSucceeds;
}

std::optional<Image> RecordingUiHost::DecodeImageFile(TextView path) {
  auto it = imageFiles.find(Text(path));
  if (it == imageFiles.end()) return std::nullopt;
  return it->second;
}

std::optional<Image> RecordingUiHost::DecodePngResource(int resourceId) {
  auto it = pngResources.find(resourceId);
  if (it == pngResources.end()) return std::nullopt;
  return it->second;
}

bool RecordingUiHost::AddTrayIcon(const TrayIcon& icon) {
  log.push_back("tray add");
  if (trayIcons.count(icon.id)) return false;
  trayIcons[icon.id] = icon;
  return true;
}

bool RecordingUiHost::RemoveTrayIcon(int id) {
  log.push_back("tray remove");
  return trayIcons.erase(id) != 0;
}

bool RecordingUiHost::ShowBalloon(int id, TextView title, TextView text) {
  log.push_back("balloon");
  balloons.push_back({id, Text(title), Text(text)});
  return trayIcons.count(id) != 0;
}

std::uint32_t RecordingUiHost::TrackPopupMenu(const std::vector<MenuItem>& items) {
  lastMenu = items;
  return menuChoice;
}

void RecordingUiHost::ListPress(ControlId id, Point at) {
  auto* h = control(id).listHandler;
  if (!h || h->OnListButtonDown(at)) {
    const int item = ItemFromPoint(id, at);
    if (item >= 0) control(id).selected = item;
  }
}

void RecordingUiHost::ListRelease(ControlId id, Point at) {
  if (auto* h = control(id).listHandler) h->OnListButtonUp(at);
}

Cursor RecordingUiHost::ListMove(ControlId id, Point at) {
  auto* h = control(id).listHandler;
  return h ? h->OnListMouseMove(at) : Cursor::Default;
}

void RecordingUiHost::ListDoubleClick(ControlId id, Point at) {
  auto* h = control(id).listHandler;
  if ((!h || h->OnListDoubleClick(at)) && handler_) handler_->OnCommand(id, Notification::DoubleClicked);
}

Rect RecordingUiHost::ItemRect(ControlId id, int index) const {
  const auto& c = control(id);
  if (index < 0 || index >= static_cast<int>(c.items.size())) return {};
  const int width = c.bounds.width();
  int top = 0;
  for (int i = c.top; i < static_cast<int>(c.items.size()); ++i) {
    const int height = handler_ ? handler_->OnMeasureItem(id, i, c.items[i].second) : 0;
    if (i == index) return {0, top, width, top + (height > 0 ? height : 16)};
    top += height > 0 ? height : 16;
  }
  return {0, -1, width, -1};  // above the top item
}

int RecordingUiHost::ItemFromPoint(ControlId id, Point at) const {
  const auto& c = control(id);
  for (int i = c.top; i < static_cast<int>(c.items.size()); ++i) {
    const Rect r = ItemRect(id, i);
    if (at.y >= r.top && at.y < r.bottom && at.x >= r.left && at.x < r.right) return i;
  }
  return -1;
}

Point RecordingUiHost::ClientToScreen(ControlId id, Point at) const {
  const Rect b = id == kWindow ? Rect{} : control(id).bounds;
  return {at.x + b.left + screenOffset.x, at.y + b.top + screenOffset.y};
}

std::uint32_t RecordingUiHost::TrackPopupMenuAt(Point screen, const std::vector<MenuItem>& items) {
  lastMenuAt = screen;
  lastMenu = items;
  return menuChoice;
}

std::uintptr_t RecordingUiHost::LoadFileIcon(TextView path) {
  loadedIconPaths.emplace_back(path);
  return 999 + loadedIconPaths.size();
}

bool RecordingUiHost::SendToWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (owner) return owner->SendToWindow(title, message, wParam, lParam);
  const SentMessage sent{Text(title), message, wParam, lParam};
  sentMessages.push_back(sent);
  if (std::find(windowTitles.begin(), windowTitles.end(), sent.title) == windowTitles.end()) return false;
  if (onSend) onSend(sent);
  return true;
}

}  // namespace vq::ui
